// comlink-ports list: the serial devices and the COM map of every folder.
#pragma once

#include "tools/comlink-ports/tool_context.h"

namespace tools::ports {

int list_command(const ToolContext& context);

} // namespace tools::ports
