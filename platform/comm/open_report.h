// Where the outcome of opening a COM port is told. The default writes a failure's line to
// standard error; a front end installs its own hook to show the reason beside the dialog.
#pragma once

namespace platform::comm {

// Called once for every open of a COM port: with the one-line reason when the open failed, with
// an empty text when it succeeded, so that a reason shown stays until the next open.
using OpenReportHook = void (*)(const char* line);

// Installs `hook` (null restores the default) and returns the one it replaces.
OpenReportHook set_open_report_hook(OpenReportHook hook);

// Hands `line` to the installed hook; empty means the open succeeded.
void report_open_outcome(const char* line);

} // namespace platform::comm
