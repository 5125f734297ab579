// Telling ttys from other character devices by number and sysfs.
#include "platform/port_info/tty_identity.h"

#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::comm {
namespace {

// Device numbers the kernel fixes for its own tty nodes and for Unix98 pty terminal ends.
constexpr unsigned k_tty_aux_major = 5;
constexpr unsigned k_controlling_tty_minor = 0;
constexpr unsigned k_console_minor = 1;
constexpr unsigned k_ptmx_minor = 2;
// Every major from 136 through 143 counts as a pty terminal end, whatever its minor.
constexpr unsigned k_pts_first_major = 136;
constexpr unsigned k_pts_last_major = 143;

// With sys at "/sys", major 4 and minor 64 give "/sys/dev/char/4:64", a link into the device's
// sysfs folder.
std::string char_device_folder(dev_t device, const SystemRoots& roots) {
    return roots.sys + "/dev/char/" + std::to_string(major(device)) + ":" +
           std::to_string(minor(device));
}

// The last part of what a symbolic link names, or empty.
std::string link_base_name(const std::string& link) {
    char target[4096];
    // readlink adds no terminator, so the length bounds the text; a failure, an empty target or
    // one filling the whole buffer, which may be cut, all give empty.
    ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target)
        return {};
    std::string_view text(target, static_cast<std::size_t>(length));
    // Trailing slashes go first so that "a/b/" still yields "b"; a target with no slash is
    // returned whole.
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    std::size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    // A missing or unreadable file leaves the line empty, and getline drops the newline, so
    // attribute values compare as bare text.
    std::getline(file, line);
    return line;
}

} // namespace

std::string kernel_device_name(dev_t device, const SystemRoots& roots) {
    return link_base_name(char_device_folder(device, roots));
}

std::string kernel_device_class(dev_t device, const SystemRoots& roots) {
    // The subsystem link names the class folder, whose last part is the class, such as "tty".
    return link_base_name(char_device_folder(device, roots) + "/subsystem");
}

CharDeviceKind classify_char_device(dev_t device, const SystemRoots& roots) {
    unsigned device_major = major(device);
    // Fixed numbers are tested before sysfs, so these kinds are found even where sysfs is absent;
    // 5:1 counts as a serial tty without a lookup.
    if (device_major == k_tty_aux_major && minor(device) == k_controlling_tty_minor)
        return CharDeviceKind::controlling_terminal;
    if (device_major == k_tty_aux_major && minor(device) == k_ptmx_minor)
        return CharDeviceKind::pty_multiplexer;
    if (device_major >= k_pts_first_major && device_major <= k_pts_last_major)
        return CharDeviceKind::pseudo_terminal;
    if (device_major == k_tty_aux_major && minor(device) == k_console_minor)
        return CharDeviceKind::serial_tty;
    std::string device_class = kernel_device_class(device, roots);
    // No subsystem link means sysfs does not know the number.
    if (device_class.empty())
        return CharDeviceKind::unknown;
    return device_class == "tty" ? CharDeviceKind::serial_tty : CharDeviceKind::not_terminal;
}

std::string not_a_port_reason(const struct stat& info, const SystemRoots& roots) {
    if (!S_ISCHR(info.st_mode)) {
        const char* kind = S_ISDIR(info.st_mode)   ? "a folder"
                           : S_ISREG(info.st_mode) ? "a regular file"
                                                   : "not a character device";
        return std::string("not a terminal device (") + kind + ")";
    }
    switch (classify_char_device(info.st_rdev, roots)) {
    case CharDeviceKind::serial_tty:
    case CharDeviceKind::pseudo_terminal:
    // Unknown numbers pass, so ports still open where sysfs is missing.
    case CharDeviceKind::unknown:
        return {};
    case CharDeviceKind::pty_multiplexer:
        return "not a port: the pseudo-terminal multiplexer makes a new pty at every open";
    case CharDeviceKind::controlling_terminal:
        return "not a port: /dev/tty is the terminal of whoever opens it";
    case CharDeviceKind::not_terminal:
        // The class is read from sysfs a second time for the message.
        return "not a terminal device (a " + kernel_device_class(info.st_rdev, roots) + " device)";
    }
    return {};
}

bool is_console_tty(std::string_view kernel_name, const SystemRoots& roots) {
    if (kernel_name.empty())
        return false;
    if (kernel_name == "console")
        return true;
    std::istringstream active(first_line_of(roots.sys + "/class/tty/console/active"));
    // The active list is the first line split on whitespace; "tty0 ttyS0" matches "ttyS0".
    for (std::string name; active >> name;) {
        if (name == kernel_name)
            return true;
    }
    // Otherwise the tty's own console attribute must read exactly "Y".
    return first_line_of(roots.sys + "/class/tty/" + std::string(kernel_name) + "/console") == "Y";
}

} // namespace platform::comm
