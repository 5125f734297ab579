// The stop-signal handlers that release the ports.
#include "ui/startup/release_ports_on_stop.h"

#include "platform/port_info/exclusive_ports.h"

#include <array>
#include <csignal>

namespace ui {
namespace {

constexpr std::array<int, 4> k_stop_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// One saved action per entry of k_stop_signals, at the same index, filled by
// install_stop_signal_handlers.
std::array<struct sigaction, k_stop_signals.size()> s_previous_actions{};

const struct sigaction& previous_action(int signal_number) {
    for (std::size_t i = 0; i < k_stop_signals.size(); ++i) {
        if (k_stop_signals[i] == signal_number)
            return s_previous_actions[i];
    }
    return s_previous_actions[0];
}

extern "C" void release_ports_on_signal(int signal_number) {
    platform::comm::release_exclusive_ports();
    // The previous action goes back before the raise below, so the re-raised signal takes that
    // action instead of entering this handler again.
    sigaction(signal_number, &previous_action(signal_number), nullptr);
    // Blocked while this handler runs; delivered with the previous action once it returns.
    raise(signal_number);
}

} // namespace

void install_stop_signal_handlers() {
    for (std::size_t i = 0; i < k_stop_signals.size(); ++i) {
        // The mask is empty and no flags are set, so no SA_RESTART: slow calls the signal
        // interrupts fail with EINTR.
        struct sigaction action {};
        action.sa_handler = release_ports_on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(k_stop_signals[i], &action, &s_previous_actions[i]);
    }
}

// Puts back the actions saved by install_stop_signal_handlers, so it is meant to follow that call.
void remove_stop_signal_handlers() {
    for (std::size_t i = 0; i < k_stop_signals.size(); ++i)
        sigaction(k_stop_signals[i], &s_previous_actions[i], nullptr);
}

} // namespace ui
