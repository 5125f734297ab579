// The open-report hook (none by default), the printing hook programs may install, and the
// thread's last failure text.
#include "platform/port_info/open_report.h"

#include <cstdio>

namespace platform::comm {
namespace {

OpenReportHook s_hook = nullptr;
thread_local std::string t_last_failure;

} // namespace

OpenReportHook set_open_report_hook(OpenReportHook hook) {
    OpenReportHook previous = s_hook;
    s_hook = hook;
    return previous;
}

void print_open_failure(const char* line) {
    if (line == nullptr || line[0] == '\0')
        return;
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void report_open_outcome(const char* line) {
    const char* text = line != nullptr ? line : "";
    t_last_failure = text;
    if (s_hook != nullptr)
        s_hook(text);
}

std::string last_open_failure() {
    return t_last_failure;
}

} // namespace platform::comm
