// Appending writes of whole lines.
#include "tools/zelt-read/line_sink.h"

#include "platform/port_info/printable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt_read {

// m_owned stays false, so neither the destructor nor a later open_append closes standard output.
LineSink::LineSink() : m_fd(STDOUT_FILENO), m_name("standard output") {}

LineSink::~LineSink() {
    if (m_owned)
        ::close(m_fd);
}

OpenResult LineSink::open_append(const std::string& path) {
    // The escaped name is set before opening, so every error message below already carries it.
    m_name = platform::comm::printable(path);
    // O_NONBLOCK: a FIFO without a reader fails at once instead of blocking in open().
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        // A write-only, non-blocking open of a FIFO with no reader fails with ENXIO. The caller
        // may retry later.
        if (errno == ENXIO)
            return OpenResult::no_reader;
        // O_NOFOLLOW makes a symbolic link as the last path component fail with ELOOP.
        if (errno == ELOOP)
            m_error = m_name + ": a symbolic link; give the file it points to";
        else
            m_error = m_name + ": " + std::strerror(errno);
        return OpenResult::failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        ::close(fd);
        m_error = m_name + ": not a regular file or a FIFO";
        return OpenResult::failed;
    }
    m_regular = S_ISREG(info.st_mode);
    m_new = m_regular && info.st_size == 0;
    if (m_regular) {
        // A regular file goes back to blocking writes. A FIFO keeps O_NONBLOCK, so a full pipe
        // gives EAGAIN and write_line waits in wait_writable.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    // Only after a successful open does an earlier owned descriptor get replaced and closed. On
    // failure the previous target stays.
    if (m_owned)
        ::close(m_fd);
    m_fd = fd;
    m_owned = true;
    return OpenResult::opened;
}

bool LineSink::is_terminal() const {
    return ::isatty(m_fd) == 1;
}

// A FIFO whose reader is slow: waits in short steps so that a stop is seen.
bool LineSink::wait_writable() {
    for (;;) {
        pollfd watch{m_fd, POLLOUT, 0};
        // Waits up to 100 ms. An error or hang-up on the descriptor also ends the wait, and the
        // next write then reports it.
        if (::poll(&watch, 1, 100) > 0)
            return true;
        // With no stop flag set, this waits for as long as the reader stays slow.
        if (m_stop != nullptr && m_stop->load())
            return false;
    }
}

WriteResult LineSink::write_line(const std::string& line) {
    std::string whole = line;
    whole += '\n';
    const char* next = whole.data();
    std::size_t left = whole.size();
    // With O_APPEND the line lands at the end, so this offset is where the line starts, the point
    // truncated back to on failure.
    const off_t before = m_regular ? ::lseek(m_fd, 0, SEEK_END) : -1;
    while (left > 0) {
        const ssize_t written = ::write(m_fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // When a stop cuts the wait short, this falls through and reports that the reader
            // takes no more lines.
            if (errno == EAGAIN && wait_writable())
                continue;
            // write returns EPIPE only when SIGPIPE is ignored or blocked; otherwise the signal
            // ends the process first.
            if (errno == EPIPE)
                return WriteResult::closed;
            m_error = m_name + ": " +
                      (errno == EAGAIN ? "the reader takes no more lines" : std::strerror(errno));
            // No half line stays behind: the file ends with the last whole line.
            if (before >= 0 && left < whole.size() && ::ftruncate(m_fd, before) != 0)
                m_error += " (a part of the line is left in the file)";
            return WriteResult::failed;
        }
        if (written == 0) {
            m_error = m_name + ": the device takes no more bytes";
            return WriteResult::failed;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // After the first whole line, the file no longer counts as new.
    m_new = false;
    return WriteResult::written;
}

} // namespace zelt_read
