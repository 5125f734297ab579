// Looking at a device path without opening it.
#include "tools/comlink-ports/device_facts.h"

#include "platform/port_info/printable.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools::ports {
namespace fs = std::filesystem;

namespace {

// A file that is missing or unreadable gives an empty line, so the ttyS type test below then finds
// no problem.
std::string read_line(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// An empty result means the device may be a port. The generic reason wins, and only after it comes
// the ttyS check that reads the kernel's UART type.
std::string kind_problem(const DeviceFacts& facts, const platform::comm::SystemRoots& roots) {
    if (std::string reason = platform::comm::not_a_port_reason(facts.info, roots); !reason.empty())
        return reason;
    // The kernel lists a ttyS for every possible port; type 0 means no UART answers there.
    if (facts.kernel_name.starts_with("ttyS") &&
        read_line(roots.sys + "/class/tty/" + facts.kernel_name + "/type") == "0")
        return "no UART behind it (the kernel names every possible ttyS port)";
    return {};
}

} // namespace

DeviceFacts inspect_device(const std::string& path, const platform::comm::SystemRoots& roots) {
    DeviceFacts facts;
    facts.path = path;
    // stat follows links, so a dangling link fails here too. read_symlink tells a dangling link
    // apart from a missing path and names the link's target.
    if (::stat(path.c_str(), &facts.info) != 0) {
        std::error_code error;
        fs::path target = fs::read_symlink(path, error);
        facts.problem =
            error ? "does not exist"
                  : "does not exist (a link to " + platform::comm::printable(target.string()) + ")";
        return facts;
    }
    facts.exists = true;
    std::error_code error;
    // If canonical fails, real_path stays the empty path's string.
    facts.real_path = fs::canonical(path, error).string();
    // Only character devices get a kind and a kernel name. Anything else keeps `unknown` and an
    // empty name, and kind_problem judges it by its stat info alone.
    if (S_ISCHR(facts.info.st_mode)) {
        facts.kind = platform::comm::classify_char_device(facts.info.st_rdev, roots);
        facts.kernel_name = platform::comm::kernel_device_name(facts.info.st_rdev, roots);
    }
    facts.problem = kind_problem(facts, roots);
    return facts;
}

} // namespace tools::ports
