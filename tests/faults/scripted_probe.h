// A probe on the master side of a pty, on its own thread: it answers each command byte at once,
// as the simulated probe does at 25.0 degrees, and counts what it heard, so that the port's side
// can wait until every command it wrote has been answered.
#pragma once

#include "sim/probe_model.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace faults {

class ScriptedProbe {
public:
    explicit ScriptedProbe(int master);
    ~ScriptedProbe();
    ScriptedProbe(const ScriptedProbe&) = delete;
    ScriptedProbe& operator=(const ScriptedProbe&) = delete;

    // Waits (real time, up to a generous deadline) until the probe has heard and answered
    // `written` bytes; false when the deadline passed first.
    bool catch_up(std::size_t written) const;
    // Commands heard and answered so far.
    std::size_t answered() const { return m_answered.load(); }
    // Reply bytes written to the master so far.
    std::size_t replied() const { return m_replied.load(); }

private:
    void run();

    int m_master;
    sim::ProbeModel m_model;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_answered{0};
    std::atomic<std::size_t> m_replied{0};
    std::thread m_thread;
};

// What the probe's replies show in the dialog.
inline constexpr const char* k_binary_shown = "77.0";
inline constexpr const char* k_ascii_shown = "+25.0C\r";

} // namespace faults
