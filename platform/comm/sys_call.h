// Each system call the tty driver makes, wrapped once: the result, errno and the call's name.
// EINTR is retried inside, a bounded number of times; nothing here allocates or logs.
#pragma once

#include <cerrno>
#include <cstddef>

struct stat;

namespace platform::sys {

struct Result {
    long value = 0;
    int error = 0;         // errno, 0 on success
    const char* call = ""; // e.g. "ioctl(TIOCMGET)"
    bool ok() const { return error == 0; }
};

// Retries after EINTR; a signal that keeps interrupting ends the call with EINTR after this many
// retries, so that a storm of signals cannot spin the caller for ever.
inline constexpr int k_interrupt_retries = 100;

// Runs `call` (returning -1 with errno on failure) and retries it while it is interrupted.
template <typename Call> Result retry_interrupted(const char* name, Call call) {
    for (int retries = 0;; ++retries) {
        long value = call();
        if (value != -1)
            return Result{value, 0, name};
        if (errno != EINTR || retries == k_interrupt_retries)
            return Result{-1, errno, name};
    }
}

Result open_device(const char* path, int flags);
Result close_descriptor(int fd);
Result read_some(int fd, void* buffer, std::size_t count);
Result write_some(int fd, const void* data, std::size_t count);
Result stat_path(const char* path, struct stat& info);
Result stat_descriptor(int fd, struct stat& info);
Result lock_exclusive(int fd);
Result flush(int fd, int queue_selector);
Result flow(int fd, int action);
// poll() on one descriptor without waiting; value is the revents seen.
Result poll_now(int fd, short events);
// `name` is a string literal naming the request, e.g. "ioctl(FIONREAD)".
Result io_control(int fd, unsigned long request, void* argument, const char* name);

} // namespace platform::sys
