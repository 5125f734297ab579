// What the terminal front end needs of a terminal: its size, a way to show a screen, and the
// user's input as events. Curses provides one; tests provide one in memory.
#pragma once

#include "ui/model/geometry.h"
#include "ui/model/input.h"
#include "ui/tui/cell_grid.h"

#include <utility>

namespace ui::tui {

enum class MouseButton { left, right };

struct TerminalEvent {
    enum class Kind {
        key,    // key holds the input
        click,  // a mouse button went down at a cell
        resize, // the terminal changed size
        closed, // input has gone for good (hang-up, end of a test script); stays so
    };
    Kind kind = Kind::closed;
    model::InputEvent key;
    model::Point at;
    MouseButton button = MouseButton::left;

    static TerminalEvent key_press(model::InputEvent key) {
        return {Kind::key, std::move(key), {}, MouseButton::left};
    }
    static TerminalEvent click(model::Point at, MouseButton button = MouseButton::left) {
        return {Kind::click, {}, at, button};
    }
    static TerminalEvent resized() { return {Kind::resize, {}, {}, MouseButton::left}; }
    static TerminalEvent input_closed() { return {}; }
};

class Terminal {
public:
    virtual ~Terminal() = default;

    // Columns and rows; the front end paints a grid of this size.
    virtual model::Size size() const = 0;
    // Whether underlined cells show as underlined; without it the empty cells of an edit box
    // are drawn as '_'.
    virtual bool underline_shows() const = 0;
    // Puts the grid on the screen, the cursor included, before returning.
    virtual void show(const CellGrid& grid) = 0;
    // Waits for the next event; things the dialogs have no use for are not reported.
    virtual TerminalEvent next_event() = 0;
};

} // namespace ui::tui
