// The desktop front end lives in the module zelt-gui-desktop.so, loaded only when the program
// shows the desktop: the program itself links no desktop library, and a box without them runs
// the terminal front end.
#pragma once

#include "ui/model/front_end_module.h"

#include <string>
#include <vector>

namespace ui {

// Where the module is looked for, in order: beside the program (the build tree), then in the
// program's library folder relative to its own folder (an installed tree, wherever its prefix).
std::vector<std::string> desktop_module_paths(const std::string& program_folder);

struct FrontEndModule {
    FrontEndModuleFactory factory = nullptr; // null when the module cannot be used
    std::string problem;                     // why not, as one line; empty when usable
};

// Loads the module at path and finds its factory. A loaded module stays for the life of the
// process (its front end may outlive any caller); loading it again gives the same factory.
FrontEndModule load_front_end_module(const std::string& path);

} // namespace ui
