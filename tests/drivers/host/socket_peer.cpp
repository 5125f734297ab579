// A reader thread per socket; answers and the host's own writes share one lock.
#include "tests/drivers/host/socket_peer.h"

#include "tests/drivers/host/unix_socket.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace lab {

SocketPeer::~SocketPeer() {
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        close(m_fd);
}

std::string SocketPeer::connect(const std::string& path) {
    std::string error;
    m_fd = connect_unix(path, std::chrono::seconds(10), error);
    if (m_fd < 0)
        return error;
    m_running = true;
    m_thread = std::thread([this] { serve(); });
    return {};
}

bool SocketPeer::send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_write_mutex);
    return m_fd >= 0 && write_all(m_fd, bytes);
}

void SocketPeer::serve() {
    while (m_running) {
        pollfd input{m_fd, POLLIN, 0};
        // Wakes up now and then to see whether the peer is being stopped.
        int ready = poll(&input, 1, 100);
        if (ready <= 0)
            continue;
        char buffer[512];
        ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return;
        if (got < 0)
            continue;
        m_received += static_cast<std::size_t>(got);
        std::string reply = m_responder(std::string(buffer, static_cast<std::size_t>(got)));
        if (!reply.empty())
            send(reply);
    }
}

} // namespace lab
