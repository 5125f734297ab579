// comlink-ports' command line: CLI11 subcommands over the commands.
#pragma once

#include "tools/comlink-ports/tool_context.h"

#include <string>
#include <vector>

namespace tools::ports {

// Runs comlink-ports with `arguments` (without the program name); returns its exit code.
int run_comlink_ports(const std::vector<std::string>& arguments, const ToolContext& context);

} // namespace tools::ports
