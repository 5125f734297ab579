// Where the outcome of opening a COM port is told. The library prints nothing by itself: a
// program installs a hook (print_open_failure for standard error, a front end its own to show the
// reason beside the dialog) or reads last_open_failure() after an open fails.
#pragma once

#include <string>

namespace platform::comm {

// Called once for every open of a COM port or device path: with the one-line reason when the
// open failed, with an empty text when it succeeded, so that a reason shown stays until the
// next open. A device that opened is settled by its first calls: the first failing call
// reports its line, the first good ClearCommError (or a close before it) reports success.
using OpenReportHook = void (*)(const char* line);

// Installs `hook` (null: none) and returns the one it replaces (null when there was none).
OpenReportHook set_open_report_hook(OpenReportHook hook);

// A ready-made hook for command-line programs: a failure's line and a line feed on standard
// error, nothing for a success.
void print_open_failure(const char* line);

// Records `line` as this thread's last open outcome and hands it to the installed hook; empty
// means the open succeeded.
void report_open_outcome(const char* line);

// For library callers: the one-line reason of the last open outcome reported on this thread
// ("COM5 (/dev/ttyS4): No such file or directory: ..."), or empty when that open succeeded or
// no open was made. Read it after CreateFileA fails, or after a port's construction left a
// failure in its last error.
std::string last_open_failure();

} // namespace platform::comm
