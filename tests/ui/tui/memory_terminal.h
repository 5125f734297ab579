// A terminal in memory for the terminal front end: a script of keys, clicks, resizes and checks
// that run when the front end asks for its next event, and the screens it was shown. When the
// script is used up, input is closed, so every dialog ends with IDCANCEL.
#pragma once

#include "ui/tui/terminal.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace ui::tui::test {

class MemoryTerminal final : public Terminal {
public:
    explicit MemoryTerminal(model::Size size, bool underline_shows = true);

    // Script steps, taken in order.
    void press(model::Key key, unsigned modifiers = model::modifier::none);
    void type(const std::string& characters);
    void click(model::Point at, MouseButton button = MouseButton::left);
    void resize(model::Size size);
    // Runs check on the screen shown last, when the front end has asked for the next event.
    void then(std::function<void(const CellGrid& screen)> check);
    // Runs action, then goes on with the next step (for things the program does by itself).
    void act(std::function<void()> action);

    bool script_done() const { return m_script.empty(); }
    const CellGrid& screen() const { return m_screen; }
    int shown_count() const { return m_shown_count; }

    model::Size size() const override { return m_size; }
    bool underline_shows() const override { return m_underline_shows; }
    void show(const CellGrid& grid) override;
    TerminalEvent next_event() override;

private:
    // A step gives an event, or nothing to go on to the next step.
    using Step = std::function<std::optional<TerminalEvent>()>;

    model::Size m_size;
    bool m_underline_shows;
    std::deque<Step> m_script;
    CellGrid m_screen;
    int m_shown_count = 0;
};

} // namespace ui::tui::test
