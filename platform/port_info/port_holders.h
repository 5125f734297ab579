// Which processes have a device open, from the descriptors listed under <proc>. Only failure
// paths and comlink-ports use this: it reads the whole process table.
#pragma once

#include "platform/port_info/system_roots.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::comm {

struct PortHolder {
    pid_t pid = 0;
    std::string name; // <proc>/PID/comm, as the process named itself (escape before printing)
};

struct HolderScan {
    std::vector<PortHolder> holders; // by process id
    bool some_hidden = false;        // processes whose descriptors this user may not read
};

// The processes with a descriptor on the character device `device`.
HolderScan find_holders(dev_t device, const SystemRoots& roots);

// "ModemManager" and "brltty" open serial devices by themselves; the advice for each, or
// empty for any other process name.
std::string known_holder_advice(const std::string& name);

// "PID 812 (ModemManager)" for each holder other than this process, with the advice for a
// known one; "" when there is none.
std::string describe_holders(const HolderScan& scan);

// "in use by PID 812 (ModemManager); ..." for a device that could not be opened because it is
// in use; when this process alone holds it, that the port is still open here; "in use by
// another program" when no holder could be seen.
std::string in_use_reason(const HolderScan& scan);

} // namespace platform::comm
