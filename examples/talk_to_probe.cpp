// Opens COM n and talks to a Korvex-Zelt probe: identify, a binary reading and a text reading.
//   talk_to_probe [n]        (default 5; zelt-sim stands in for the probe)
// Exit code 0 when the probe answered, 1 when the port did not open or the probe is silent.
#include <comlink/LineSettings.h>
#include <comlink/PortLink.h>
#include <comlink/Win32ComPort.h>
#include <comlink/platform/port_info/open_report.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int k_reply_timeout_ms = 200;

// Degrees Celsius of the probe's two bytes, low byte first: bit 15 the sign, bits 0-10 the
// sixteenths of a degree, stored as 2048 - magnitude below zero.
double celsius_of(unsigned char low, unsigned char high) {
    const int bits = (low | (high << 8)) & 0x7FF;
    const bool negative = (high & 0x80) != 0;
    const int sixteenths = negative ? -((2048 - bits) % 2048) : bits;
    return sixteenths / 16.0;
}

// Sends one command byte and reads what arrives within the time-out.
int ask(PortLink& link, unsigned char command, char* reply, unsigned size) {
    link.Write(&command, 1);
    return link.Read(reply, size - 1, k_reply_timeout_ms);
}

} // namespace

int main(int argc, char** argv) {
    const int number = argc > 1 ? std::atoi(argv[1]) : 5;
    if (number < 1) {
        std::fprintf(stderr, "usage: %s [COM number]\n", argv[0]);
        return 64; // EX_USAGE
    }

    // The port opens in its constructor; the outcome is in its last error.
    Win32ComPort port(number - 1, 4096, 2048, 0);
    if (port.PeekLastError() != CL_OK) {
        std::fprintf(stderr, "COM%d: error %d: %s\n", number, port.PeekLastError(),
                     platform::comm::last_open_failure().c_str());
        return 1;
    }
    // The link and the settings guard put back the port's settings when they go.
    PortLink link(&port);
    LineSettings settings(&link);
    settings.Set(9600, 'N', 8, 1);

    char reply[32];
    int count = ask(link, 0x27, reply, sizeof reply);
    if (count < 1 || reply[0] != 'T') {
        std::printf("COM%d: no probe answers\n", number);
        return 1;
    }
    std::printf("identify: %s\n", reply + 1);

    count = ask(link, 'B', reply, 3);
    if (count == 2) {
        const double celsius =
            celsius_of(static_cast<unsigned char>(reply[0]), static_cast<unsigned char>(reply[1]));
        std::printf("binary: %.1f F (%.2f C)\n", celsius * 1.8 + 32, celsius);
    } else {
        std::printf("binary: %d bytes\n", count);
    }

    count = ask(link, 'F', reply, sizeof reply);
    std::printf("ascii: %s\n", count > 0 ? reply : "(nothing)");
    return 0;
}
