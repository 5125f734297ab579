// Client ends of QEMU's unix-socket character devices and monitor, and line reading with a
// deadline.
#pragma once

#include <chrono>
#include <string>

namespace lab {

// Connects to the socket at `path`, trying again until `deadline` passes (QEMU makes the
// socket a moment after it starts). The descriptor, or -1 with `error` set.
int connect_unix(const std::string& path, std::chrono::milliseconds deadline, std::string& error);

// Collects bytes from a descriptor into lines.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}
    // The next line without its end, waiting at most `deadline`. False on a deadline, or when
    // the other end has closed (then `closed()` is true).
    bool next_line(std::string& line, std::chrono::milliseconds deadline);
    bool closed() const { return m_closed; }

private:
    int m_fd;
    std::string m_pending;
    bool m_closed = false;
};

// Writes all of `bytes` to a socket; false when the connection fails.
bool write_all(int fd, const std::string& bytes);

} // namespace lab
