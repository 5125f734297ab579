// Unix-socket connections with retries, and line reading over poll.
#include "tests/drivers/host/unix_socket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace lab {

int connect_unix(const std::string& path, std::chrono::milliseconds deadline, std::string& error) {
    sockaddr_un address{};
    // sun_path must hold the path and its closing NUL, which the memcpy below copies, so a path
    // whose size equals sun_path's is refused.
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // A fresh socket for each attempt, since a socket's state after a failed connect is
        // unspecified.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return -1;
        }
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        error = "connect " + path + ": " + std::strerror(errno);
        close(fd);
        // The deadline is checked only after an attempt, so a zero deadline still tries once; with
        // 20 ms between tries, 10 s allows at most about 500.
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool LineReader::next_line(std::string& line, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Complete lines already buffered are handed out before the closed flag or the deadline is
        // looked at, so lines read before the other end closed still arrive.
        std::size_t at = m_pending.find('\n');
        if (at != std::string::npos) {
            line = m_pending.substr(0, at);
            m_pending.erase(0, at + 1);
            // A CR before the LF is dropped, so CR LF lines come out the same as LF ones.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (m_closed)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd input{m_fd, POLLIN, 0};
        int ready = poll(&input, 1, static_cast<int>(left.count()));
        // A poll failure other than an interruption counts as a close; the loop then returns false
        // once no full line is left.
        if (ready < 0 && errno != EINTR) {
            m_closed = true;
            continue;
        }
        if (ready <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(m_fd, buffer, sizeof buffer);
        // A read of 0 is end of file, and a failed read other than EINTR is treated the same.
        if (got > 0)
            m_pending.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            m_closed = true;
    }
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE;
        // a partial send continues from the offset reached.
        ssize_t put = send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace lab
