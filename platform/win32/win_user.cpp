// MessageBoxA and GetFocus: routed to the installed user interface, else to the console.
#include "platform/win32/win_user.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace platform {
namespace {

// Null until a hook is installed; MessageBoxA and GetFocus load the pointer on every call, so an
// install or a null store takes effect on the next call.
std::atomic<MessageBoxHook> s_message_box_hook{nullptr};
std::atomic<FocusHook> s_focus_hook{nullptr};

int console_message_box(const char* text, const char* caption) {
    std::fprintf(stderr, "%s\n%s\n", caption != nullptr ? caption : "",
                 text != nullptr ? text : "");
    // Waits for Enter only on a terminal, reading up to a newline or end of input, so piped or
    // scripted runs never block here.
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "[Press Enter]");
        std::fflush(stderr);
        int c;
        do {
            c = std::fgetc(stdin);
        } while (c != '\n' && c != EOF);
    }
    std::fflush(stderr);
    // IDOK on every path, whatever buttons the type asked for.
    return IDOK;
}

} // namespace

void install_message_box_hook(MessageBoxHook hook) {
    s_message_box_hook.store(hook);
}
void install_focus_hook(FocusHook hook) {
    s_focus_hook.store(hook);
}

} // namespace platform

// Only a hook sees owner and type; the console fallback ignores both.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (auto hook = platform::s_message_box_hook.load())
        return hook(owner, text, caption, type);
    return platform::console_message_box(text, caption);
}

// With no hook there are no windows, so no focus.
HWND GetFocus() {
    if (auto hook = platform::s_focus_hook.load())
        return hook();
    return nullptr;
}
