// The port-report hook: the line on standard error (or to the hook installed before), then the
// front end's notice.
#include "ui/startup/port_report_hook.h"
#include "ui/model/front_end.h"
#include "ui/model/modal_loop.h"

#include "platform/port_info/open_report.h"

#include <string>

namespace ui {

namespace {

platform::comm::OpenReportHook s_platform_report = nullptr;
int s_control_id = 0;

void report_to_front_end(const char* line) {
    if (s_platform_report != nullptr)
        s_platform_report(line);
    else
        platform::comm::print_open_failure(line);
    FrontEnd* front_end = current_front_end();
    if (front_end == nullptr)
        return;
    front_end->show_notice(line != nullptr ? line : "", s_control_id);
    // The handler that opened the port may block next: its UpdateWindow shows the line.
    if (model::Dialog* dialog = model::active_dialog())
        dialog->invalidate();
}

} // namespace

void install_port_report_hook(int control_id) {
    s_control_id = control_id;
    const auto previous = platform::comm::set_open_report_hook(&report_to_front_end);
    if (previous != &report_to_front_end)
        s_platform_report = previous;
}

void remove_port_report_hook() {
    platform::comm::set_open_report_hook(s_platform_report);
    s_platform_report = nullptr;
}

} // namespace ui
