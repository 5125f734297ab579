// Opens COM n at 9600-N-8-1, asks the peer for its two-byte reply and prints the port's report.
//   comlink_consumer [n]     (default 5)
#include <comlink/PortLink.h>
#include <comlink/Win32ComPort.h>

#include <cstdio>
#include <cstdlib>

namespace {

void print_line(const char* line) {
    std::printf("report\t%s\n", line);
}

} // namespace

int main(int argc, char** argv) {
    const int number = argc > 1 ? std::atoi(argv[1]) : 5;
    Win32ComPort port(number - 1, 4096, 2048, 0);
    if (port.PeekLastError() != CL_OK) {
        std::printf("error\t%d\n", port.PeekLastError());
        return 1;
    }
    PortLink link(&port);
    link.WriteChar('R');
    char reply[3];
    const int count = link.Read(reply, 2, 2000);
    std::printf("reply\t%d %02x %02x\n", count, static_cast<unsigned char>(reply[0]),
                static_cast<unsigned char>(reply[1]));
    port.Report(print_line);
    return 0;
}
