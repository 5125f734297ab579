// Lookups in a compiled module, for the parser's checks against duplicates.
#include "tools/rc/rc_module.h"

namespace tools::rc {

const Dialog* Module::find_dialog(int id) const {
    for (const auto& d : dialogs)
        if (d.id == id)
            return &d;
    return nullptr;
}

const std::string* Module::find_string(int id) const {
    for (const auto& s : strings)
        if (s.id == id)
            return &s.text;
    return nullptr;
}

const Icon* Module::find_icon(int id) const {
    for (const auto& i : icons)
        if (i.id == id)
            return &i;
    return nullptr;
}

} // namespace tools::rc
