// comlink-ports map and unmap: write and remove the entries of the COM map.
#pragma once

#include "tools/comlink-ports/tool_context.h"

#include <string>

namespace tools::ports {

enum class MapTarget { first_folder, system_folder };

// Points COM<number_text> at `device` (its /dev/serial/by-id name when it has one), in the
// first folder of the map or in the system folder. Refuses a relative path, a missing device,
// and anything that is not a terminal device.
int map_command(const ToolContext& context, const std::string& number_text,
                const std::string& device, MapTarget target);

int unmap_command(const ToolContext& context, const std::string& number_text, MapTarget target);

// The COM number of `text` ("5", "COM5"), or 0 after telling the user on `err`.
int parse_number_argument(const ToolContext& context, const std::string& text);

} // namespace tools::ports
