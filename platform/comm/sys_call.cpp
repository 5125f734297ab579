// The system call wrappers of sys_call.h.
#include "platform/comm/sys_call.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform::sys {
namespace {

// Each wrapper returns its call's result as a long, so the -1 test in retry_interrupted reads
// every call the same way.
template <typename Call> Result checked(const char* name, Call call) {
    return retry_interrupted(name, call);
}

} // namespace

Result open_device(const char* path, int flags) {
    return checked("open", [&] { return long(::open(path, flags)); });
}

Result close_descriptor(int fd) {
    // A close interrupted by a signal has released the descriptor already; never retry it.
    long value = ::close(fd);
    // errno is only read when close returned nonzero, and EINTR is reported as a success with
    // error 0.
    return value == 0 || errno == EINTR ? Result{0, 0, "close"} : Result{-1, errno, "close"};
}

Result read_some(int fd, void* buffer, std::size_t count) {
    return checked("read", [&] { return long(::read(fd, buffer, count)); });
}

Result write_some(int fd, const void* data, std::size_t count) {
    return checked("write", [&] { return long(::write(fd, data, count)); });
}

Result stat_path(const char* path, struct stat& info) {
    return checked("stat", [&] { return long(::stat(path, &info)); });
}

Result stat_descriptor(int fd, struct stat& info) {
    return checked("fstat", [&] { return long(::fstat(fd, &info)); });
}

Result lock_exclusive(int fd) {
    // With LOCK_NB, a device another process has locked fails at once with EWOULDBLOCK instead of
    // blocking; errno_map turns that into ERROR_ACCESS_DENIED.
    return checked("flock", [&] { return long(::flock(fd, LOCK_EX | LOCK_NB)); });
}

Result flush(int fd, int queue_selector) {
    return checked("tcflush", [&] { return long(::tcflush(fd, queue_selector)); });
}

Result flow(int fd, int action) {
    return checked("tcflow", [&] { return long(::tcflow(fd, action)); });
}

// A timeout of 0 makes poll return at once.
Result poll_now(int fd, short events) {
    pollfd watch{fd, events, 0};
    Result polled = checked("poll", [&] { return long(::poll(&watch, 1, 0)); });
    // On success the value becomes the revents bits instead of poll's count of ready descriptors,
    // so 0 means none of the events were seen.
    if (polled.ok())
        polled.value = watch.revents;
    return polled;
}

// `name` is kept as Result::call, so it must outlive the result.
Result io_control(int fd, unsigned long request, void* argument, const char* name) {
    return checked(name, [&] { return long(::ioctl(fd, request, argument)); });
}

} // namespace platform::sys
