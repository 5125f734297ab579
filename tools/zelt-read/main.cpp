// zelt-read: Korvex-Zelt readings without the dialog.
#include "tools/zelt-read/exit_codes.h"
#include "tools/zelt-read/plot/log_csv.h"
#include "tools/zelt-read/plot/plot_image.h"
#include "tools/zelt-read/read_options.h"
#include "tools/zelt-read/reading_run.h"

#include "platform/port_info/printable.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

int plot(const zelt_read::ReadOptions& options) {
    using zelt_read::Exit;
    // Opening the log comes first; errno from the failed open gives the reason shown, and a log
    // that cannot be opened gets its own exit status, apart from one that cannot be parsed.
    std::ifstream in(options.plot);
    if (!in) {
        std::cerr << "zelt-read: cannot read " << platform::comm::printable(options.plot) << ": "
                  << std::strerror(errno) << '\n';
        return zelt_read::exit_status(Exit::no_log);
    }
    zelt_read::PlotLog log;
    std::string error;
    if (!zelt_read::read_log_csv(in, log, error)) {
        std::cerr << "zelt-read: " << platform::comm::printable(options.plot) << ": " << error
                  << '\n';
        return zelt_read::exit_status(Exit::bad_log);
    }
    // log.readings counts only answered readings, so a log holding nothing but failures also ends
    // here, with the same status as a malformed log.
    if (log.readings == 0) {
        std::cerr << "zelt-read: " << platform::comm::printable(options.plot)
                  << " holds no temperature readings\n";
        return zelt_read::exit_status(Exit::bad_log);
    }
    const bool drawn = zelt_read::draw_plot(log, options.output, options.size, error);
    // The font caches are released before the outcome is checked, so this happens on both the
    // success and the failure path.
    zelt_read::release_font_caches();
    if (!drawn) {
        std::cerr << "zelt-read: cannot write " << error << '\n';
        return zelt_read::exit_status(Exit::cannot_write);
    }
    return zelt_read::exit_status(Exit::ok);
}

} // namespace

int main(int argc, char** argv) {
    const zelt_read::ParsedOptions parsed = zelt_read::parse_read_options(
        argc, argv, std::chrono::system_clock::now(), std::cout, std::cerr);
    // When parsing yields no options, the status it chose is returned as it stands.
    if (!parsed.options)
        return parsed.exit_status;
    // A plot path turns the run into drawing that log; no readings are taken then.
    if (!parsed.options->plot.empty())
        return plot(*parsed.options);
    return zelt_read::run_readings(*parsed.options, std::cerr);
}
