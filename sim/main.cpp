// zelt-sim: a simulated Korvex-Zelt probe on a pseudo-terminal.
#include "sim/probe_session.h"
#include "sim/sim_options.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The arguments after the program name go in with COMLINK_PORTS, which is null when the
    // variable is unset.
    sim::ParseResult parsed = sim::parse_options(arguments, std::getenv("COMLINK_PORTS"));
    // A set exit code ends the run before any session: its output goes to standard output for code
    // 0, else standard error.
    if (parsed.exit_code) {
        std::fputs(parsed.output.c_str(), *parsed.exit_code == 0 ? stdout : stderr);
        return *parsed.exit_code;
    }
    sim::SimLog log(parsed.options.verbose, parsed.options.log_path);
    if (!log.opened_ok()) {
        std::fprintf(stderr, "zelt-sim: cannot open log file %s\n",
                     parsed.options.log_path.c_str());
        return 1;
    }
    sim::ProbeSession session(parsed.options, log);
    return session.run();
}
