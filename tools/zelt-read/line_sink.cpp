// Appending writes of whole lines.
#include "line_sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt_read {

LineSink::LineSink() : m_fd(STDOUT_FILENO), m_name("standard output") {}

LineSink::~LineSink() {
    if (m_owned)
        ::close(m_fd);
}

bool LineSink::open_append(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    m_name = path;
    if (fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    m_new = ::fstat(fd, &info) == 0 && info.st_size == 0;
    if (m_owned)
        ::close(m_fd);
    m_fd = fd;
    m_owned = true;
    return true;
}

bool LineSink::is_terminal() const {
    return ::isatty(m_fd) == 1;
}

WriteResult LineSink::write_line(const std::string& line) {
    std::string whole = line;
    whole += '\n';
    const char* next = whole.data();
    std::size_t left = whole.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                return WriteResult::closed;
            m_error = m_name + ": " + std::strerror(errno);
            return WriteResult::failed;
        }
        if (written == 0) {
            m_error = m_name + ": the device takes no more bytes";
            return WriteResult::failed;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    m_new = false;
    return WriteResult::written;
}

} // namespace zelt_read
