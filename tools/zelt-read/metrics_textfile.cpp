// Atomic replacement of the metrics file.
#include "tools/zelt-read/metrics_textfile.h"

#include "platform/port_info/printable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt_read {
namespace {

std::string shown(const std::string& path) {
    return platform::comm::printable(path);
}

// Why `path` may not be replaced, or empty when it is a regular file or absent.
std::string refusal(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "" : std::strerror(errno);
    if (S_ISREG(info.st_mode))
        return "";
    if (S_ISLNK(info.st_mode))
        return "a symbolic link, not replaced; give the file it points to";
    if (S_ISDIR(info.st_mode))
        return "a folder, not replaced";
    return "not a regular file, not replaced";
}

bool write_all(int fd, const std::string& content) {
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool write_textfile(const std::string& path, const std::string& content, std::string& error) {
    if (const std::string why = refusal(path); !why.empty()) {
        error = shown(path) + ": " + why;
        return false;
    }
    // The collector reads only *.prom files, so the temporary name does not end in .prom; it is
    // hidden, in the same folder so that the rename stays on one file system.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + base + ".XXXXXX";
    // mkostemp opens with O_CREAT|O_EXCL: a name planted in advance is never written through.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = shown(folder.empty() ? "." : folder) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = ::fchmod(fd, 0644) == 0 && write_all(fd, content);
    const int write_errno = errno;
    if (::close(fd) != 0 || !written) {
        error = shown(temporary) + ": " + std::strerror(written ? errno : write_errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Checked again just before the rename, which replaces the name and never writes through it.
    if (const std::string why = refusal(path); !why.empty()) {
        error = shown(path) + ": " + why;
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = shown(path) + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zelt_read
