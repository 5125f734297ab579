// The one place the terminal front end handles signals: SIGINT, SIGTERM, SIGHUP and SIGQUIT give
// the terminal back (restore_terminal) and then take their default action; exit() gives it back
// too, so a fatal library error leaves the shell usable.
#pragma once

namespace ui::tui {

// Installs the handlers (the exit handler once per process); the previous actions are kept.
void install_restore_handlers();
// Puts the previous signal actions back.
void remove_restore_handlers();

} // namespace ui::tui
