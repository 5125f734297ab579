// The scripted probe's thread.
#include "tests/faults/scripted_probe.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace faults {
namespace {

// A single temperature of 25.0, which gives the "77.0" and "+25.0C\r" the dialog is checked for.
sim::ProbeSettings at_25_degrees() {
    sim::ProbeSettings settings;
    settings.temperatures = {25.0};
    return settings;
}

// A short or failed write waits up to 10 ms for room; after 1000 tries the rest of the reply is
// left unwritten.
void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    for (int tries = 0; done < bytes.size() && tries < 1000; ++tries) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 10);
    }
}

} // namespace

// m_thread is declared last, so run() starts only after m_master and m_model are set.
ScriptedProbe::ScriptedProbe(int master)
    : m_master(master), m_model(at_25_degrees()), m_thread([this] { run(); }) {}

ScriptedProbe::~ScriptedProbe() {
    m_stop = true;
    m_thread.join();
}

// The 5 ms poll timeout makes the loop see m_stop at least that often, which bounds how long the
// destructor's join waits.
void ScriptedProbe::run() {
    while (!m_stop) {
        pollfd wait{m_master, POLLIN, 0};
        if (::poll(&wait, 1, 5) <= 0)
            continue;
        unsigned char commands[64];
        ssize_t got = ::read(m_master, commands, sizeof commands);
        if (got <= 0)
            continue;
        for (ssize_t i = 0; i < got; ++i) {
            const std::string reply = m_model.reply_to(commands[i]);
            write_all(m_master, reply);
            // m_replied grows before m_answered, so a caller that sees a command answered also
            // sees its reply counted.
            m_replied += reply.size();
            ++m_answered;
        }
    }
}

// Checks every 50 µs against a one second real-time deadline, since the scaled clock is not used
// here.
bool ScriptedProbe::catch_up(std::size_t written) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (m_answered.load() < written) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

} // namespace faults
