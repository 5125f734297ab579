// The entry points of the desktop module (zelt-gui-desktop.so): its version and its factory.
// The module's references to the dialog model resolve against the program that loads it.
#include "ui/model/front_end_module.h"
#include "ui/qt/qt_front_end.h"

#include "zelt_version.h"

#include <type_traits>

extern "C" {

__attribute__((visibility("default"))) extern const char zelt_front_end_module_version[];
const char zelt_front_end_module_version[] = ZELT_VERSION_STRING;

__attribute__((visibility("default"))) ui::FrontEnd* zelt_make_front_end() noexcept;
ui::FrontEnd* zelt_make_front_end() noexcept {
    try {
        return ui::qt::make_front_end().release();
    } catch (...) {
        return nullptr; // no exception leaves the module
    }
}
}

// The factory's type is the one the loader expects.
static_assert(std::is_convertible_v<decltype(&zelt_make_front_end), ui::FrontEndModuleFactory>);
