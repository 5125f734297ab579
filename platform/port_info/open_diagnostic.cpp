// Forming the open-failure line and its advice.
#include "platform/port_info/open_diagnostic.h"

#include "platform/port_info/access_advice.h"
#include "platform/port_info/open_report.h"
#include "platform/port_info/port_holders.h"
#include "platform/port_info/printable.h"
#include "platform/port_info/system_roots.h"
#include "platform/win32/win_errors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform::comm {
namespace {

// How much of a path or link target the line shows.
constexpr std::size_t k_shown_path_length = 300;

// readlink neither terminates the text nor succeeds on a non-link, so a plain file or any failure
// gives an empty target, and callers then show the path alone.
std::string link_target(const std::string& path) {
    char target[4096];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0)
        return {};
    return std::string(target, static_cast<std::size_t>(length));
}

// Both parts are escaped and cut at k_shown_path_length, so a link shows as "/dev/serial/by-id/x
// -> ../../ttyUSB0".
std::string shown_path(const std::string& path) {
    std::string text = printable(path, k_shown_path_length);
    std::string target = link_target(path);
    if (!target.empty())
        text += " -> " + printable(target, k_shown_path_length);
    return text;
}

// Escapes whatever control character is still left, so that the line stays one line.
std::string one_line(const std::string& text) {
    // printable on a single byte gives e.g. "\n" for a line feed and "\x1b" for escape; bytes of
    // 0x80 and up are copied as they are, so multibyte text that printable kept passes through
    // whole.
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            out += printable(std::string_view(&c, 1));
        else
            out += c;
    }
    return out;
}

// A dangling link is checked first, so a COM entry that points at an unplugged device is named as
// such before the map is blamed.
std::string missing_reason(const OpenSubject& subject) {
    std::string target = link_target(subject.path);
    if (!target.empty()) {
        return "No such file or directory: the entry points to " +
               printable(target, k_shown_path_length) +
               ", which does not exist (unplugged, or the program that made the entry has gone)";
    }
    // A COM number not taken from the map means the fallback path was tried, so the advice is to
    // make a map entry.
    if (subject.com_number != 0 && !subject.from_map) {
        std::string number = std::to_string(subject.com_number);
        return "No such file or directory: COM" + number +
               " has no entry in the COM map (comlink-ports map " + number + " DEVICE makes one)";
    }
    return "No such file or directory";
}

// Without stat data there is no device number to search for, so no holders are looked up.
std::string busy_reason(const struct stat* device) {
    if (device == nullptr)
        return "in use by another program";
    return in_use_reason(find_holders(device->st_rdev, system_roots()));
}

// find and open add nothing, because the bare system text already reads as an open failure; later
// steps say which operation failed after opening.
const char* step_prefix(OpenStep step) {
    switch (step) {
    case OpenStep::find:
    case OpenStep::open:
        return "";
    case OpenStep::read_settings:
        return "cannot read the line settings: ";
    case OpenStep::lock:
        return "cannot lock the device: ";
    case OpenStep::exclusive:
        return "cannot make the device exclusive: ";
    case OpenStep::write_settings:
        return "cannot set the line settings: ";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

} // namespace

std::string open_subject_text(const OpenSubject& subject) {
    // A path given directly is shown alone; a COM port shows its path in parentheses, or just
    // "COM5" when it did not resolve.
    if (subject.com_number == 0)
        return shown_path(subject.path);
    std::string text = "COM" + std::to_string(subject.com_number);
    if (!subject.path.empty())
        text += " (" + shown_path(subject.path) + ")";
    return text;
}

std::string open_failure_line(const OpenSubject& subject, const std::string& reason) {
    // This final pass catches control characters in the reason as well as in the subject.
    return one_line(open_subject_text(subject) + ": " + reason);
}

void report_open_failure(const OpenSubject& subject, const std::string& reason) {
    report_open_outcome(open_failure_line(subject, reason).c_str());
}

std::string open_failure_reason(const OpenSubject& subject, OpenStep step, int error_number,
                                const struct stat* device) {
    // Cases that break fall to the generic text at the end; e.g. ENOENT at the lock step gives
    // "cannot lock the device: " plus the system's text for ENOENT.
    switch (error_number) {
    case ENOENT:
        if (step == OpenStep::find || step == OpenStep::open)
            return missing_reason(subject);
        break;
    case EACCES:
    case EPERM:
        if (device != nullptr) {
            // Credentials and account files are read fresh for each refusal, since this runs only
            // on a failure.
            return explain_refusal(*device, Credentials::of_process(), AccountFiles(system_roots()))
                .advice;
        }
        // Without stat data the permission case cannot be judged.
        return "Permission denied";
    case EBUSY:
    case EWOULDBLOCK:
        return busy_reason(device);
    case ENOTTY:
    case EINVAL:
        // ENOTTY or EINVAL while reading line settings means the path opened but is not a tty; at
        // other steps these errors get the generic text.
        if (step == OpenStep::read_settings)
            return "not a terminal device";
        break;
    case EIO:
    case ENXIO:
    case ENODEV:
        // Only at the open step do these errors mean that nothing answers at the device node.
        if (step == OpenStep::open) {
            return std::string(std::strerror(error_number)) +
                   ": no device answers there (unplugged, or no serial hardware at this address)";
        }
        break;
    case ELOOP:
        return "Too many levels of symbolic links: the entry's links go round in a circle";
    default:
        break;
    }
    return step_prefix(step) + std::string(std::strerror(error_number));
}

// Example: call "SetCommState" with ERROR_INVALID_PARAMETER gives "opened, but SetCommState
// failed: the device refused the settings"; any other code falls back to its number.
std::string after_open_failure_reason(const char* call, DWORD windows_error) {
    std::string reason = std::string("opened, but ") + call + " failed: ";
    switch (windows_error) {
    case ERROR_DEVICE_NOT_CONNECTED:
        return reason + "the device has gone away (unplugged, or its other end closed)";
    case ERROR_INVALID_PARAMETER:
        return reason + "the device refused the settings";
    case ERROR_ACCESS_DENIED:
        return reason + "access denied";
    case ERROR_NOT_ENOUGH_MEMORY:
        return reason + "out of memory";
    case ERROR_GEN_FAILURE:
        return reason + "the device reported a failure";
    default:
        return reason + "Windows error " + std::to_string(windows_error);
    }
}

} // namespace platform::comm
