// Scanning <proc>/PID/fd for a device.
#include "platform/port_info/port_holders.h"

#include "platform/port_info/printable.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::comm {
namespace {

// Lets a unique_ptr close the directory on every return path, including the early return inside
// the scan loop.
struct DirCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, DirCloser>;

// Only all-digit names are process ids or descriptor numbers; "self", "." and empty names are
// rejected.
bool is_number(const char* text) {
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Only descriptors on something under /dev (or the fake dev root) are looked at, so that the
// scan never stats a file on a network mount that might hang.
bool names_a_device(const std::string& link, const SystemRoots& roots) {
    char target[4096];
    // A descriptor that is not a link, or whose link cannot be read, is skipped; the prefix ends
    // in "/", so a target such as "/devx" does not match.
    ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    std::string_view text(target, static_cast<std::size_t>(length));
    return text.starts_with("/dev/") || text.starts_with(roots.dev + "/");
}

std::string process_name(const std::string& process_folder) {
    std::ifstream comm(process_folder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// True when the process has a descriptor on `device`; `hidden` when its list is closed to us.
bool holds_device(const std::string& process_folder, dev_t device, const SystemRoots& roots,
                  bool& hidden) {
    std::string fd_folder = process_folder + "/fd";
    Folder descriptors(::opendir(fd_folder.c_str()));
    if (!descriptors) {
        // `hidden` only ever turns on, so it accumulates over the whole scan; a process that
        // exited between listings fails with ENOENT and is not counted as hidden.
        hidden = hidden || errno == EACCES || errno == EPERM;
        return false;
    }
    while (dirent* entry = ::readdir(descriptors.get())) {
        if (!is_number(entry->d_name))
            continue;
        std::string link = fd_folder + "/" + entry->d_name;
        if (!names_a_device(link, roots))
            continue;
        struct stat info {};
        // stat follows the link to the device; only a character device with the same device number
        // counts, and the first match ends the scan of this process.
        if (::stat(link.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device)
            return true;
    }
    return false;
}

} // namespace

HolderScan find_holders(dev_t device, const SystemRoots& roots) {
    HolderScan scan;
    Folder processes(::opendir(roots.proc.c_str()));
    // An unreadable process folder gives an empty scan, which in_use_reason turns into the plain
    // "in use by another program".
    if (!processes)
        return scan;
    while (dirent* entry = ::readdir(processes.get())) {
        if (!is_number(entry->d_name))
            continue;
        std::string folder = roots.proc + "/" + entry->d_name;
        if (holds_device(folder, device, roots, scan.some_hidden))
            scan.holders.push_back(
                {static_cast<pid_t>(std::stol(entry->d_name)), process_name(folder)});
    }
    // readdir gives no order, so holders are sorted by pid to keep the text stable.
    std::sort(scan.holders.begin(), scan.holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return scan;
}

std::string known_holder_advice(const std::string& name) {
    if (name == "ModemManager") {
        return "ModemManager tries every new serial device as a modem: stop it (sudo systemctl "
               "stop ModemManager) or keep it away from this device with a udev rule "
               "(comlink-ports udev-rule)";
    }
    if (name == "brltty") {
        return "brltty, the braille display driver, claims some USB serial adapters: stop it "
               "(sudo systemctl mask brltty-udev.service brltty.service) or remove the brltty "
               "package";
    }
    return {};
}

namespace {

bool held_by_this_program(const HolderScan& scan) {
    return std::any_of(scan.holders.begin(), scan.holders.end(),
                       [](const PortHolder& holder) { return holder.pid == ::getpid(); });
}

} // namespace

// The order matters: describe_holders leaves out this process, so an empty text with this process
// listed means it alone holds the port.
std::string in_use_reason(const HolderScan& scan) {
    std::string holders = describe_holders(scan);
    if (!holders.empty())
        return "in use by " + holders;
    if (held_by_this_program(scan))
        return "in use by this program: the port is still open in it";
    // Some descriptor lists could not be read, so the holder may be a process of another user.
    if (scan.some_hidden) {
        return "in use by another program, not one of yours ('sudo comlink-ports doctor' names "
               "it)";
    }
    return "in use by another program";
}

std::string describe_holders(const HolderScan& scan) {
    std::string text;
    std::string advice;
    // This process is skipped; each name is escaped and cut at 40 bytes.
    for (const PortHolder& holder : scan.holders) {
        if (holder.pid == ::getpid())
            continue;
        if (!text.empty())
            text += ", ";
        text += "PID " + std::to_string(holder.pid) + " (" + printable(holder.name, 40) + ")";
        // Only the first known holder's advice is kept, so two known holders give one piece of
        // advice, e.g. "PID 812 (ModemManager); ModemManager tries ...".
        if (advice.empty())
            advice = known_holder_advice(holder.name);
    }
    if (!advice.empty())
        text += "; " + advice;
    return text;
}

} // namespace platform::comm
