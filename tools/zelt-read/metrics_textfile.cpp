// Atomic replacement of the metrics file.
#include "metrics_textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zelt_read {

bool write_textfile(const std::string& path, const std::string& content, std::string& error) {
    // The collector reads only *.prom files, so the temporary name does not end in .prom.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = temporary + ": " + (written < 0 ? std::strerror(errno) : "nothing written");
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) {
        error = temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zelt_read
