// A scripted probe inside the test: a thread on a pty master, mapped as a COM entry, that
// answers each command byte at once with what the test's responder returns: the simulated
// probe's replies (answering_as), or bytes of the test's own.
#pragma once

#include "sim/line_shape.h"
#include "sim/probe_model.h"
#include "sim/pty_port.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct ProbeReply {
    std::string bytes;
    bool hang_up_after = false; // close the pty once the bytes are written
};

struct ReceivedCommand {
    unsigned char command;
    std::optional<sim::LineShape> line; // settings at the moment the byte was read
};

class MappedProbe {
public:
    using Responder = std::function<ProbeReply(unsigned char command)>;

    // Answers as the simulated probe with these settings does, from sim's reply model.
    static Responder answering_as(sim::ProbeSettings settings);

    MappedProbe(const std::string& ports_dir, int com_number, Responder responder);
    ~MappedProbe();
    MappedProbe(const MappedProbe&) = delete;
    MappedProbe& operator=(const MappedProbe&) = delete;

    void set_responder(Responder responder);
    std::vector<ReceivedCommand> received() const;
    const std::string& slave_path() const { return m_slave_path; }

    // Closes the pty; the program's open port sees the line go away.
    void hang_up();
    // A new pty behind the same COM entry.
    void come_back();
    bool is_up() const;

private:
    void serve();

    sim::PtyPort m_pty;
    sim::ComEntry m_entry;
    std::string m_slave_path;
    Responder m_responder;
    std::vector<ReceivedCommand> m_received;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

} // namespace e2e
