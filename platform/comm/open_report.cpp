// The open-report hook, its default (failures to standard error) and the thread's last
// failure text.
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
thread_local std::string t_last_failure;

} // namespace

OpenReportHook set_open_report_hook(OpenReportHook hook) {
    OpenReportHook previous = s_hook;
    s_hook = hook != nullptr ? hook : write_to_stderr;
    return previous;
}

void report_open_outcome(const char* line) {
    const char* text = line != nullptr ? line : "";
    t_last_failure = text;
    s_hook(text);
}

std::string last_open_failure() {
    return t_last_failure;
}

} // namespace platform::comm
