// zelt-read's exit codes, as --help and the manual page list them.
#pragma once

namespace zelt_read {

enum class Exit : int {
    ok = 0,              // every reading answered
    no_port = 1,         // a port could not be opened
    no_probe = 2,        // no probe answered identify
    failed_readings = 3, // some readings failed
    usage = 64,          // bad arguments (EX_USAGE)
    bad_log = 65,        // a log with no readings to plot (EX_DATAERR)
    no_log = 66,         // the log to plot cannot be read (EX_NOINPUT)
    cannot_serve = 69,   // --serve cannot listen on its address (EX_UNAVAILABLE)
    cannot_write = 74,   // the output, the text file or the image cannot be written (EX_IOERR)
};

inline int exit_status(Exit exit) {
    return static_cast<int>(exit);
}

} // namespace zelt_read
