// What a device path names, looked at without opening it: whether it exists, whether it is a
// port at all, and the kernel's name for it.
#pragma once

#include "platform/port_info/system_roots.h"
#include "platform/port_info/tty_identity.h"

#include <string>
#include <sys/stat.h>

namespace tools::ports {

struct DeviceFacts {
    std::string path;      // as given
    std::string real_path; // with every link followed; empty when it does not exist
    bool exists = false;
    struct stat info {};
    platform::comm::CharDeviceKind kind = platform::comm::CharDeviceKind::unknown;
    std::string kernel_name; // "ttyUSB0"; empty when sysfs does not know it
    // Why the path is no port, to follow "<path>: " ("does not exist", "not a terminal device
    // (a mem device)"); empty when it may be one.
    std::string problem;
};

DeviceFacts inspect_device(const std::string& path, const platform::comm::SystemRoots& roots);

} // namespace tools::ports
