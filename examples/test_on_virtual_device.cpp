// Tests code of your own that talks through COMLINK without hardware: the virtual device stands
// in as COM7, takes what the test queues as received bytes and keeps what was sent.
//   test_on_virtual_device   exit code 0 when every check holds
#include <comlink/PortLink.h>
#include <comlink/Win32ComPort.h>
#include <comlink/platform/comm/virtual_device.h>

#include <cstdio>
#include <cstring>

namespace {

// The code under test: asks the device for its identity; true when it answers with 'T'.
bool device_identifies(PortLink& link) {
    const unsigned char identify = 0x27;
    link.Write(&identify, 1);
    char reply[16];
    return link.Read(reply, sizeof reply - 1, 100) > 0 && reply[0] == 'T';
}

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
    failures += ok ? 0 : 1;
}

} // namespace

int main() {
    using platform::comm::install_virtual_port;
    {
        auto device = install_virtual_port(7);
        device->queue_receive("T Korvex-Zelt");
        Win32ComPort port(6, 4096, 2048, 0); // index 6 is COM7
        PortLink link(&port);
        check(port.PeekLastError() == CL_OK, "the virtual COM7 opens");
        check(device_identifies(link), "a device answering 'T' identifies");
        check(device->sent() == "\x27", "the identify byte 0x27 went out, alone");
        check(device->dcb().BaudRate == 9600, "the link runs the line at 9600 baud");
    }
    {
        auto device = install_virtual_port(7);
        Win32ComPort port(6, 4096, 2048, 0);
        PortLink link(&port);
        check(!device_identifies(link), "a silent device does not identify");
    }
    {
        auto device = install_virtual_port(7);
        device->fail("WriteFile", 5 /* ERROR_ACCESS_DENIED */);
        Win32ComPort port(6, 4096, 2048, 0);
        PortLink link(&port);
        check(!device_identifies(link), "a write that fails does not identify");
        check(port.PeekLastError() != CL_OK, "and the port keeps a failure code");
    }
    platform::comm::remove_all_virtual_ports();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
