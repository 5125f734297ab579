// Ports let go when a stop signal ends the program: SIGINT, SIGTERM, SIGHUP and SIGQUIT clear the
// exclusive mode of every open port, then take the action they had before (their default, or a
// front end's handler installed later that passes them on).
#pragma once

namespace ui {

// Installs the handlers; the previous actions are kept.
void install_stop_signal_handlers();
// Puts the previous actions back.
void remove_stop_signal_handlers();

} // namespace ui
