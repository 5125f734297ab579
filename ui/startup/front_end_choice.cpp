// Front-end choice from the environment.
#include "ui/startup/front_end_choice.h"

#include <cstdlib>

namespace ui {

namespace {

// Copies the value so that later changes to the environment cannot alter it; an unset variable
// gives nothing, which is not the same as an empty value.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// A variable set to the empty string counts as unset, so DISPLAY= does not pick the desktop and
// COMLINK_UI= falls through to the automatic choice.
bool set_and_not_empty(const std::optional<std::string>& value) {
    return value.has_value() && !value->empty();
}

} // namespace

const char* front_end_name(FrontEndKind kind) {
    switch (kind) {
    case FrontEndKind::desktop:
        return "desktop";
    case FrontEndKind::terminal:
        return "terminal";
    }
    return "?";
}

StartEnvironment read_start_environment() {
    return {env("COMLINK_UI"), env("DISPLAY"), env("WAYLAND_DISPLAY"), desktop_front_end_built()};
}

FrontEndChoice choose_front_end(const StartEnvironment& e) {
    FrontEndChoice choice;
    // Names must match exactly, case included: COMLINK_UI=Desktop gives the error below, not the
    // desktop.
    if (set_and_not_empty(e.comlink_ui)) {
        for (FrontEndKind kind : {FrontEndKind::desktop, FrontEndKind::terminal}) {
            if (*e.comlink_ui == front_end_name(kind)) {
                choice.kind = kind;
                choice.forced = true;
                return choice;
            }
        }
        choice.error =
            "COMLINK_UI=" + *e.comlink_ui + " names no front end (use desktop or terminal)";
        return choice;
    }
    const bool display = set_and_not_empty(e.display) || set_and_not_empty(e.wayland_display);
    // Example: WAYLAND_DISPLAY=wayland-0 with no DISPLAY, in a build without the desktop front
    // end, gives the terminal, unforced.
    choice.kind = display && e.desktop_built ? FrontEndKind::desktop : FrontEndKind::terminal;
    return choice;
}

std::unique_ptr<FrontEnd> make_front_end(const FrontEndChoice& choice, std::string& why_not) {
    // An empty kind means COMLINK_UI named no front end; the error from choose_front_end becomes
    // the reason.
    if (!choice.kind) {
        why_not = choice.error;
        return nullptr;
    }
    std::unique_ptr<FrontEnd> front_end;
    switch (*choice.kind) {
    case FrontEndKind::desktop:
        front_end = make_desktop_front_end();
        // A forced desktop that cannot start returns null with the desktop's reason and never
        // tries the terminal.
        if (front_end || choice.forced) {
            if (!front_end)
                why_not = desktop_front_end_problem();
            return front_end;
        }
        // An automatic desktop choice that cannot start falls into the terminal case, so a display
        // alone does not stop the program from running in the terminal.
        [[fallthrough]];
    case FrontEndKind::terminal:
        front_end = make_terminal_front_end();
        if (!front_end)
            why_not = terminal_front_end_built()
                          ? "needs a terminal (or a display for the desktop front end)"
                          : "the terminal front end is not part of this build";
        return front_end;
    }
    return nullptr;
}

} // namespace ui
