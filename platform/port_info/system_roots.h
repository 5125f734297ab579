// Where the communications layer finds devices, sysfs, the system's configuration and the
// process table. Tests point these at a fake tree.
#pragma once

#include <string>

namespace platform::comm {

struct SystemRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
    std::string etc = "/etc";
    std::string proc = "/proc";
};

// The roots every COM open uses: the real ones unless replaced.
const SystemRoots& system_roots();

// Replaces the roots for the whole process and returns the earlier ones. Meant for tests: call
// it while no port is being opened.
SystemRoots set_system_roots(SystemRoots roots);

} // namespace platform::comm
