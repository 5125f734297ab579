// The open-report hook and its default, which writes failures to standard error.
#include "platform/comm/open_report.h"

#include <cstdio>

namespace platform::comm {
namespace {

void write_to_stderr(const char* line) {
    if (line[0] == '\0')
        return;
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

OpenReportHook s_hook = write_to_stderr;

} // namespace

OpenReportHook set_open_report_hook(OpenReportHook hook) {
    OpenReportHook previous = s_hook;
    s_hook = hook != nullptr ? hook : write_to_stderr;
    return previous;
}

void report_open_outcome(const char* line) {
    s_hook(line != nullptr ? line : "");
}

} // namespace platform::comm
