// A front end built as a module that the program loads at run time: the two names the module
// exports and the loader looks up. The desktop front end ships this way, so that the program
// itself needs none of the desktop's libraries.
#pragma once

#include "ui/model/front_end.h"

namespace ui {

// A zero-terminated version string: the module is used only when it equals the program's own,
// since both sides share C++ types.
inline constexpr const char k_front_end_module_version_symbol[] = "zelt_front_end_module_version";

// FrontEndModuleFactory: a new front end the caller owns, or null when it cannot run here. Throws
// nothing.
inline constexpr const char k_front_end_module_factory_symbol[] = "zelt_make_front_end";
using FrontEndModuleFactory = FrontEnd* (*)();

} // namespace ui
