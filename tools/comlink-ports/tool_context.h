// What every comlink-ports command works with: the system's roots, the environment of the COM
// map, whose credentials the advice is for, and where it writes.
#pragma once

#include "platform/port_info/account_files.h"
#include "platform/com_map/com_map.h"
#include "platform/port_info/system_roots.h"

#include <ostream>

namespace tools::ports {

// Exit codes of comlink-ports.
inline constexpr int k_exit_done = 0;    // done; doctor: the port can be used
inline constexpr int k_exit_refused = 1; // refused, failed, or the port cannot be used
inline constexpr int k_exit_usage = 64;  // bad command line (EX_USAGE, as every tool here)

// Zelt GUI opens COM1 to COM16.
inline constexpr int k_dialog_last_port = 16;

struct ToolContext {
    platform::comm::SystemRoots roots;
    platform::comm::MapEnvironment environment;
    platform::comm::Credentials credentials;
    std::ostream& out;
    std::ostream& err;

    platform::comm::ComMap com_map() const { return {environment, roots}; }
};

} // namespace tools::ports
