// comlink-ports doctor: why a COM port or device can or cannot be used.
#pragma once

#include "tools/comlink-ports/tool_context.h"

#include <string>

namespace tools::ports {

// `target` is a COM name or number ("COM5", "5") or a device path. Looks without opening:
// the map entry, the device, permission, who holds it, the console. Returns k_exit_done when
// nothing stands in the way.
int doctor_command(const ToolContext& context, const std::string& target);

} // namespace tools::ports
