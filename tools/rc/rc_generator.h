// The C++ source a compiled script becomes: constexpr tables of the dialog layer's resource
// types, built by the compiler at build time, and one function that returns them.
#pragma once

#include "tools/rc/rc_module.h"

#include <string>

namespace tools::rc {

// Defines `const ui::res::Module& function_name()` over constexpr tables of module.
std::string generate_source(const Module& module, const std::string& function_name,
                            const std::string& script_name);

} // namespace tools::rc
