// Formats and writes the open-failure line.
#include "platform/comm/open_diagnostic.h"

#include "platform/comm/open_report.h"

#include <unistd.h>

namespace platform::comm {
namespace {

// A symlink such as a by-id link is shown with its target. A plain file or a failed readlink shows
// only the path; the length bounds the text, since readlink writes no terminator.
std::string shown_path(const std::string& path) {
    char target[4096];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return path;
    return path + " -> " + std::string(target, static_cast<std::size_t>(length));
}

} // namespace

// For example: "COM3 (/dev/ttyUSB0): reason".
std::string open_failure_line(int com_number, const std::string& path, const std::string& reason) {
    return "COM" + std::to_string(com_number) + " (" + shown_path(path) + "): " + reason;
}

void report_open_failure(int com_number, const std::string& path, const std::string& reason) {
    report_open_outcome(open_failure_line(com_number, path, reason).c_str());
}

} // namespace platform::comm
