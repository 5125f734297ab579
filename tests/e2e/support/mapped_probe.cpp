// The in-test probe behind a COM entry.
#include "tests/e2e/support/mapped_probe.h"

#include <memory>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace e2e {

MappedProbe::Responder MappedProbe::answering_as(sim::ProbeSettings settings) {
    // Shared, so that copies of the responder move through one temperature list.
    auto model = std::make_shared<sim::ProbeModel>(std::move(settings));
    // Every command's reply comes from the shared model, with no hang-up.
    return [model](unsigned char command) { return ProbeReply{model->reply_to(command)}; };
}

MappedProbe::MappedProbe(const std::string& ports_dir, int com_number, Responder responder)
    : m_entry(ports_dir, com_number), m_responder(std::move(responder)) {
    // come_back() runs before the thread starts, so the COM entry exists once construction
    // returns. If it throws, no thread has been started.
    come_back();
    m_thread = std::thread([this] { serve(); });
}

MappedProbe::~MappedProbe() {
    // serve() checks the flag on every pass, and each pass sleeps or polls about a millisecond, so
    // join returns quickly.
    m_running = false;
    m_thread.join();
}

void MappedProbe::set_responder(Responder responder) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

std::vector<ReceivedCommand> MappedProbe::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void MappedProbe::hang_up() {
    std::lock_guard lock(m_mutex);
    m_pty.close();
}

void MappedProbe::come_back() {
    std::lock_guard lock(m_mutex);
    // The pty opens first, and only then is the entry pointed at its slave. Either error throws
    // with its message.
    std::string error = m_pty.open();
    if (error.empty())
        error = m_entry.point_to(m_pty.slave_path());
    if (!error.empty())
        throw std::runtime_error("mapped probe: " + error);
    m_slave_path = m_pty.slave_path();
}

bool MappedProbe::is_up() const {
    std::lock_guard lock(m_mutex);
    return m_pty.is_open();
}

void MappedProbe::serve() {
    while (m_running) {
        // The mutex is held through poll, read and every reply written. set_responder, received
        // and hang_up wait until the current batch is done.
        std::unique_lock lock(m_mutex);
        if (!m_pty.is_open()) {
            lock.unlock();
            usleep(1000);
            continue;
        }
        pollfd input{m_pty.master_fd(), POLLIN, 0};
        // A short poll keeps hang_up() waiting little.
        if (poll(&input, 1, 1) <= 0 || (input.revents & POLLIN) == 0)
            continue;
        unsigned char commands[64];
        ssize_t count = read(m_pty.master_fd(), commands, sizeof commands);
        // The loop stops partway through a batch once a reply has closed the pty; the remaining
        // command bytes are dropped.
        for (ssize_t i = 0; i < count && m_pty.is_open(); ++i) {
            // The line settings are read as each byte is taken, before the responder runs.
            m_received.push_back({commands[i], sim::read_line_shape(m_pty.master_fd())});
            ProbeReply reply = m_responder ? m_responder(commands[i]) : ProbeReply{};
            std::size_t written = 0;
            while (written < reply.bytes.size()) {
                ssize_t n = write(m_pty.master_fd(), reply.bytes.data() + written,
                                  reply.bytes.size() - written);
                // A zero or failed write ends this reply; the unwritten rest is dropped.
                if (n <= 0)
                    break;
                written += static_cast<std::size_t>(n);
            }
            // Hanging up follows the write, so the program sees part of a reply and then the line
            // going away.
            if (reply.hang_up_after) {
                // Lets the kernel hand the written bytes over before the line goes.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                m_pty.close();
            }
        }
    }
}

} // namespace e2e
