// comlink-ports udev-rule: a udev rule that gives a serial device a stable name, the dialout
// group and mode 0660, and keeps ModemManager away from it.
#pragma once

#include "tools/comlink-ports/tool_context.h"

#include <string>

namespace tools::ports {

int udev_rule_command(const ToolContext& context, const std::string& number_text,
                      const std::string& device);

// The characters of a sysfs value that a udev rule may hold between quotes as they are; any
// other becomes '?', which matches any one character.
std::string udev_pattern(const std::string& value);

} // namespace tools::ports
