// The one line that says why a COM port or device could not be opened, with advice that fits
// the case. Paths, link targets and process names in it are escaped, so it is always one line.
#pragma once

#include "platform/win32/win_types.h"

#include <string>
#include <sys/stat.h>

namespace platform::comm {

// What an open is about.
struct OpenSubject {
    int com_number = 0;    // 0 for a device path given to CreateFileA
    std::string path;      // the entry or device path; empty when COMn did not resolve
    bool from_map = false; // the path is an entry of a COM folder, not the /dev/ttyS fallback
};

// The step of opening that failed.
enum class OpenStep { find, open, read_settings, lock, exclusive, write_settings };

// "COM5 (/home/u/.config/comlink/ports/com5 -> /dev/ttyUSB0)", "/dev/ttyUSB0", or "COM5".
std::string open_subject_text(const OpenSubject& subject);

// "<subject>: <reason>", with every control character escaped.
std::string open_failure_line(const OpenSubject& subject, const std::string& reason);

// Hands the failure line to the open-report hook.
void report_open_failure(const OpenSubject& subject, const std::string& reason);

// The reason for a failed system call while opening, with advice: the permission case, the
// processes that hold the device, a dangling entry, a missing map entry. `device` is what stat
// said of the device, or null when it is not known.
std::string open_failure_reason(const OpenSubject& subject, OpenStep step, int error_number,
                                const struct stat* device);

// The reason for the first failing call on a device that opened: "opened, but ClearCommError
// failed: the device has gone away".
std::string after_open_failure_reason(const char* call, DWORD windows_error);

} // namespace platform::comm
