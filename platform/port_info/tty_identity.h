// What a character device is, as the kernel's device numbers and sysfs tell it, without
// opening it; and whether a tty is the system console.
#pragma once

#include "platform/port_info/system_roots.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::comm {

enum class CharDeviceKind {
    serial_tty,           // in sysfs class tty: a UART, a USB adapter, a modem...
    pseudo_terminal,      // the terminal end of a pty (/dev/pts/N)
    pty_multiplexer,      // /dev/ptmx: every open makes a new pty
    controlling_terminal, // /dev/tty: the terminal of whoever opens it
    not_terminal,         // sysfs lists it in another class (/dev/null, /dev/urandom)
    unknown,              // sysfs does not know the number (no /sys in this container)
};

CharDeviceKind classify_char_device(dev_t device, const SystemRoots& roots);

// The kernel's name for a character device number ("ttyS0", "urandom") from
// <sys>/dev/char/MAJOR:MINOR; empty when sysfs does not know it.
std::string kernel_device_name(dev_t device, const SystemRoots& roots);

// The sysfs class of a character device number ("tty", "mem"); empty when unknown.
std::string kernel_device_class(dev_t device, const SystemRoots& roots);

// Why a file that stat described is no port, or empty when it may be one: "not a terminal
// device (a regular file)", "not a terminal device (a mem device)", "not a port: the
// pseudo-terminal multiplexer makes a new pty at every open", "not a port: /dev/tty is the
// terminal of whoever opens it". A number sysfs does not know may be a port.
std::string not_a_port_reason(const struct stat& info, const SystemRoots& roots);

// True when the tty of this kernel name ("ttyS0") is a system console: listed in
// <sys>/class/tty/console/active or marked in its own console attribute. "console" itself
// (/dev/console) always is.
bool is_console_tty(std::string_view kernel_name, const SystemRoots& roots);

} // namespace platform::comm
