// Prints the six-line configuration report of COM n after applying 9600-N-8-1.
//   port_report [n]          (default 5)
#include <comlink/LineSettings.h>
#include <comlink/PortLink.h>
#include <comlink/Win32ComPort.h>
#include <comlink/platform/port_info/open_report.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The report hands each line to a plain function; the text is only valid during the call.
void print_line(const char* line) {
    std::printf("%s\n", line);
}

} // namespace

int main(int argc, char** argv) {
    const int number = argc > 1 ? std::atoi(argv[1]) : 5;
    Win32ComPort port(number - 1, 4096, 2048, 0);
    if (port.PeekLastError() != CL_OK) {
        std::fprintf(stderr, "COM%d: %s\n", number, platform::comm::last_open_failure().c_str());
        return 1;
    }
    PortLink link(&port);
    port.Report(print_line);
    return 0;
}
