// Soak: many Open Port cycles with the identify exchange against zelt-sim, in one process.
// Prints the open descriptors and the resident memory at 0, 1k, 5k and 10k cycles (flat is the
// target) and the time a cycle takes. The conversation's pauses run on a clock that goes
// `--time-scale` times faster than real time, so that 10,000 cycles take minutes, not hours.
//   open_port_soak [--cycles N] [--time-scale N]
#include "probe/ProbeConversation.h"
#include "platform/win32/clock.h"
#include "tests/support/ports_folder.h"
#include "tests/support/process_usage.h"
#include "tests/support/scaled_clock.h"
#include "tests/e2e/support/sim_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    long cycles = 10000;
    unsigned time_scale = 4;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        if (name == "--cycles")
            options.cycles = std::atol(argv[++i]);
        else if (name == "--time-scale")
            options.time_scale = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            return false;
    }
    return options.cycles > 0 && options.time_scale > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: open_port_soak [--cycles N] [--time-scale N]\n");
        return 64;
    }
    test_support::PortsFolder folder("zelt-soak");
    e2e::SimProcess probe(folder.path(), 5, {"--temp", "25"});
    if (!probe.wait_ready()) {
        std::fprintf(stderr, "open_port_soak: zelt-sim did not start\n");
        return 1;
    }
    test_support::ScaledClock clock(options.time_scale);
    platform::ScopedClock scoped_clock(clock);

    std::vector<long> marks = {0, 1000, 5000, 10000};
    if (options.cycles != 10000)
        marks = {0, options.cycles / 10, options.cycles / 2, options.cycles};
    std::printf("%8s %12s %14s %16s\n", "cycles", "descriptors", "resident MB", "ms per cycle");

    ComPort* pPort = nullptr;
    PortLink* pLink = nullptr;
    LineSettings* pSettings = nullptr;
    CProbeConversation conversation(pPort, pLink, pSettings);
    long not_ready = 0;
    long done = 0;
    auto since = std::chrono::steady_clock::now();
    long since_cycles = 0;
    for (long mark : marks) {
        for (; done < mark; ++done) {
            if (conversation.Open(5) != PROBE_OPEN_READY)
                ++not_ready;
        }
        auto now = std::chrono::steady_clock::now();
        double per_cycle = done > since_cycles
                               ? std::chrono::duration<double, std::milli>(now - since).count() /
                                     static_cast<double>(done - since_cycles)
                               : 0.0;
        std::printf("%8ld %12d %14.1f %16.2f\n", done, test_support::open_descriptor_count(),
                    test_support::resident_megabytes(), per_cycle);
        std::fflush(stdout);
        since = now;
        since_cycles = done;
    }
    conversation.DeleteObjects();
    std::printf("cycles not ready: %ld of %ld (time scale %u)\n", not_ready, done,
                options.time_scale);
    return 0;
}
