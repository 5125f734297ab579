// Stands in for the desktop front end when the build does not include it.
#include "ui/model/front_end.h"
#include "ui/startup/front_end_choice.h"

namespace ui {

std::unique_ptr<FrontEnd> make_desktop_front_end() {
    return nullptr;
}
bool desktop_front_end_built() {
    return false;
}

std::string desktop_front_end_problem() {
    return "the desktop front end is not part of this build";
}

} // namespace ui
