// Routes the platform's report of each COM open to the front end: the reason an open failed
// shows beside the dialog (a message line in the terminal, a tooltip on the desktop) until the
// next open, and goes to standard error as well (or, when a hook was installed before, to it).
#pragma once

namespace ui {

// From now on every open report also reaches the installed front end as a notice about
// control_id of the active dialog, which is repainted at its next UpdateWindow or paint.
void install_port_report_hook(int control_id);
// Back to the hook installed before (none: the platform prints nothing).
void remove_port_report_hook();

} // namespace ui
