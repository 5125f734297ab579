// libserialport on a pty. It finds ports through sysfs, which knows no pty, and refuses a port
// whose modem lines cannot be read, which a pty has none of. The build rebinds the library's
// own open and ioctl calls to the two functions below (objcopy --redefine-sym on a copy of its
// static archive), so nothing else in the program goes through them.
#pragma once

#include <string>

namespace comparison {

// The name libserialport is given: a tty sysfs knows, whose opens go to the pty instead.
inline constexpr const char* k_libserialport_port_name = "/dev/tty";

// The pty's slave, which libserialport's opens of k_libserialport_port_name reach.
void send_libserialport_to(const std::string& slave_path);

} // namespace comparison

// libserialport's open: k_libserialport_port_name goes to the pty, every other path as given.
extern "C" int comparison_pty_open(const char* path, int flags, ...);
// The same for the fortified open, which takes no mode.
extern "C" int comparison_pty_open_2(const char* path, int flags);
// libserialport's ioctl: modem-line requests the pty refuses act on lines kept here (all
// inputs low); every other request goes to the kernel.
extern "C" int comparison_pty_ioctl(int fd, unsigned long request, ...);
