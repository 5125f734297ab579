// The two calls libserialport is rebound to.
#include "bench/comparison/libserialport_on_pty.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace comparison {
namespace {

// Set by send_libserialport_to; opens of k_libserialport_port_name are sent here.
std::string s_slave_path;
// The outputs libserialport drives; a pty has no wire for them.
int s_modem_lines = 0;

bool is_modem_request(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

// Only DTR and RTS are ever kept, so TIOCMGET reports every input line low. For example, TIOCMSET
// with DTR | CTS keeps DTR alone, and TIOCMBIC clears the bits it is given.
int act_on_kept_lines(unsigned long request, int* lines) {
    switch (request) {
    case TIOCMGET:
        *lines = s_modem_lines;
        return 0;
    case TIOCMSET:
        s_modem_lines = *lines & (TIOCM_DTR | TIOCM_RTS);
        return 0;
    case TIOCMBIS:
        s_modem_lines |= *lines & (TIOCM_DTR | TIOCM_RTS);
        return 0;
    case TIOCMBIC:
        s_modem_lines &= ~*lines;
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

} // namespace

void send_libserialport_to(const std::string& slave_path) {
    s_slave_path = slave_path;
}

} // namespace comparison

extern "C" int comparison_pty_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument exists only when O_CREAT is set, so it is read from the variadic list only
    // then.
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    // The comparison is an exact match; any other path, including one that only resembles the
    // name, opens as given.
    if (std::strcmp(path, comparison::k_libserialport_port_name) == 0)
        path = comparison::s_slave_path.c_str();
    return ::open(path, flags, mode);
}

extern "C" int comparison_pty_open_2(const char* path, int flags) {
    return comparison_pty_open(path, flags);
}

extern "C" int comparison_pty_ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    int result = ::ioctl(fd, request, argument);
    // The kernel is asked first. Only a modem-line request it refuses with ENOTTY falls through to
    // the kept lines. errno is examined only after a failing call.
    if (result == 0 || errno != ENOTTY || !comparison::is_modem_request(request))
        return result;
    return comparison::act_on_kept_lines(request, static_cast<int*>(argument));
}
