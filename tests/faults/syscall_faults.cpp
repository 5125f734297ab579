// The --wrap functions: each counts the call on an armed thread and fails it when the plan says
// so, else hands it to the real call. A failed close still releases the descriptor, as the
// kernel does.
#include "tests/faults/syscall_faults.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

extern "C" {
// Under the linker's --wrap these names reach the real functions, so calls through them are
// neither counted nor failed.
int __real_open(const char* path, int flags, ...);
int __real_close(int fd);
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_write(int fd, const void* data, size_t count);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_poll(pollfd* fds, nfds_t count, int timeout);
int __real_tcgetattr(int fd, termios* attributes);
int __real_tcsetattr(int fd, int when, const termios* attributes);
int __real_flock(int fd, int operation);
}

namespace faults {
namespace {

// Per thread: only the thread that called arm is counted and faulted, and only the thread that
// called watch_this_thread records device descriptors; the probe's thread passes straight through.
thread_local bool t_armed = false;
thread_local bool t_watched = false;
// The resolved path of the watched device, and up to 8 descriptors open on it, used to count the
// bytes written to the device.
char s_device_path[4096];
int s_device_fds[8];
int s_device_fd_count = 0;
Plan s_plan;
Counts s_counts{};
bool s_injected = false;
// Atomic because the probe's catch_up compares it, through bytes_written, with a count kept on
// another thread.
std::atomic<std::size_t> s_bytes_written{0};

// Counts the call; true when it is to fail, with errno set.
bool should_fail(Call call) {
    if (!t_armed)
        return false;
    // Counting happens on every armed call, so the clean run's counts still fill even though it
    // fails nothing.
    int seen = ++s_counts[static_cast<std::size_t>(call)];
    if (s_plan.nth == 0 || call != s_plan.call)
        return false;
    // For nth 2: "once" fails only the second call of the planned kind, "from then on" fails the
    // second and every later one.
    bool fail = s_plan.mode == Mode::once ? seen == s_plan.nth : seen >= s_plan.nth;
    if (fail) {
        s_injected = true;
        errno = s_plan.error;
    }
    return fail;
}

} // namespace

// These names are what --only and --case match and what the table prints.
std::string_view call_name(Call call) {
    switch (call) {
    case Call::open:
        return "open";
    case Call::close:
        return "close";
    case Call::read:
        return "read";
    case Call::write:
        return "write";
    case Call::ioctl:
        return "ioctl";
    case Call::poll:
        return "poll";
    case Call::tcgetattr:
        return "tcgetattr";
    case Call::tcsetattr:
        return "tcsetattr";
    case Call::flock:
        return "flock";
    case Call::count:
        break;
    }
    return "?";
}

// Resets the counts and the injected flag, then arms only the calling thread.
void arm(const Plan& plan) {
    s_plan = plan;
    s_counts = {};
    s_injected = false;
    t_armed = true;
}

void disarm() {
    t_armed = false;
}

Counts counts() {
    return s_counts;
}

// Goes straight to the real poll, neither counted nor faulted, for waits the scenario needs while
// armed.
int unfaulted_poll(::pollfd* fds, nfds_t count, int timeout) {
    return __real_poll(fds, count, timeout);
}

// The path is resolved so that an open through another name of the same file matches it in
// note_open.
void watch_this_thread(const char* device_path) {
    if (::realpath(device_path, s_device_path) == nullptr)
        s_device_path[0] = '\0';
    t_watched = true;
}

bool injected() {
    return s_injected;
}

std::size_t bytes_written() {
    return s_bytes_written.load();
}

namespace {

// Records a descriptor only for the watched thread and only when its resolved path matches the
// device; beyond 8 it is not recorded.
void note_open(const char* path, int fd) {
    char resolved[4096];
    if (!t_watched || fd < 0 || ::realpath(path, resolved) == nullptr)
        return;
    if (std::strcmp(resolved, s_device_path) == 0 && s_device_fd_count < 8)
        s_device_fds[s_device_fd_count++] = fd;
}

// Removes the entry by moving the last one into its place, so the order of entries is not kept.
void note_close(int fd) {
    for (int i = 0; i < s_device_fd_count; ++i) {
        if (s_device_fds[i] == fd) {
            s_device_fds[i] = s_device_fds[--s_device_fd_count];
            return;
        }
    }
}

// Bytes are counted only for descriptors recorded on the device, and only after a write that
// returned more than zero.
void note_write(int fd, ssize_t written) {
    if (!t_watched || written <= 0)
        return;
    for (int i = 0; i < s_device_fd_count; ++i) {
        if (s_device_fds[i] == fd)
            s_bytes_written += static_cast<std::size_t>(written);
    }
}

} // namespace
} // namespace faults

using faults::Call;
using faults::should_fail;

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // A mode argument is present only with O_CREAT or O_TMPFILE, so only then is it read from the
    // variable arguments.
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (should_fail(Call::open))
        return -1;
    // A faulted open returns before this, so it never reaches the kernel and no descriptor is
    // recorded.
    int fd = __real_open(path, flags, mode);
    faults::note_open(path, fd);
    return fd;
}

int __wrap_close(int fd) {
    // Forgotten before closing, so a later open that gets the same number is not taken for the
    // device.
    faults::note_close(fd);
    if (should_fail(Call::close)) {
        // The real close still runs, so the descriptor is released; errno is saved around it
        // because the real close may change it.
        int error = errno;
        __real_close(fd);
        errno = error;
        return -1;
    }
    return __real_close(fd);
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    if (should_fail(Call::read))
        return -1;
    return __real_read(fd, buffer, count);
}

ssize_t __wrap_write(int fd, const void* data, size_t count) {
    if (should_fail(Call::write))
        return -1;
    // A faulted write returns before this, so it adds nothing to bytes_written.
    ssize_t written = __real_write(fd, data, count);
    faults::note_write(fd, written);
    return written;
}

int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    // The third argument is taken as one pointer and handed on unchanged, whatever the request.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (should_fail(Call::ioctl))
        return -1;
    return __real_ioctl(fd, request, argument);
}

int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
    if (should_fail(Call::poll))
        return -1;
    return __real_poll(fds, count, timeout);
}

int __wrap_tcgetattr(int fd, termios* attributes) {
    if (should_fail(Call::tcgetattr))
        return -1;
    return __real_tcgetattr(fd, attributes);
}

int __wrap_tcsetattr(int fd, int when, const termios* attributes) {
    if (should_fail(Call::tcsetattr))
        return -1;
    return __real_tcsetattr(fd, when, attributes);
}

int __wrap_flock(int fd, int operation) {
    if (should_fail(Call::flock))
        return -1;
    return __real_flock(fd, operation);
}

} // extern "C"
