// Signal and exit handlers that give the terminal back.
#include "ui/tui/terminal_signals.h"
#include "ui/tui/curses_terminal.h"

#include <array>
#include <csignal>
#include <cstdlib>

namespace ui::tui {

namespace {

constexpr std::array<int, 4> k_restoring_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::array<struct sigaction, k_restoring_signals.size()> s_previous_actions{};
bool s_exit_handler_registered = false;

extern "C" void restore_at_exit() {
    restore_terminal();
}

const struct sigaction& previous_action(int signal_number) {
    for (std::size_t i = 0; i < k_restoring_signals.size(); ++i) {
        if (k_restoring_signals[i] == signal_number)
            return s_previous_actions[i];
    }
    return s_previous_actions[0];
}

extern "C" void restore_on_signal(int signal_number) {
    restore_terminal();
    // The action before ours takes the signal on: the default, or the start-up's handler that
    // lets the ports go first.
    sigaction(signal_number, &previous_action(signal_number), nullptr);
    // Blocked while this handler runs; delivered with that action once it returns.
    raise(signal_number);
}

} // namespace

void install_restore_handlers() {
    if (!s_exit_handler_registered) {
        std::atexit(restore_at_exit);
        s_exit_handler_registered = true;
    }
    for (std::size_t i = 0; i < k_restoring_signals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = restore_on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(k_restoring_signals[i], &action, &s_previous_actions[i]);
    }
}

void remove_restore_handlers() {
    for (std::size_t i = 0; i < k_restoring_signals.size(); ++i)
        sigaction(k_restoring_signals[i], &s_previous_actions[i], nullptr);
}

} // namespace ui::tui
