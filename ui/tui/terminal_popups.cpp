// The terminal front end's popups: message boxes, the system menu, and moving a dialog.
#include "ui/model/menu.h"
#include "ui/tui/screen_painter.h"
#include "ui/tui/terminal_front_end.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ui::tui {

namespace {

using model::Key;
namespace modifier = model::modifier;

// The OK label's width must equal the label's length; it is used both to paint the button and to
// hit-test clicks on it.
constexpr const char* ok_label = "< OK >";
constexpr int ok_label_width = 6;
// The narrowest a message box may be, even with a short caption and text.
constexpr int message_min_width = 12;

// What a key does in the open system menu.
enum class MenuAction {
    none,
    close,
    select_previous,
    select_next,
    choose_selected,
    // Stands for a plain character key, matched against the items' mnemonics.
    choose_mnemonic
};

struct MenuKeyRow {
    Key key;
    unsigned modifiers; // all of these held; none: whatever is held
    MenuAction action;
};

// The first row that matches decides; keys without a row do nothing.
constexpr std::array<MenuKeyRow, 8> menu_keys{{
    {Key::escape, modifier::none, MenuAction::close},
    {Key::f10, modifier::none, MenuAction::close},
    {Key::space, modifier::alt, MenuAction::close},
    {Key::up, modifier::none, MenuAction::select_previous},
    {Key::down, modifier::none, MenuAction::select_next},
    {Key::enter, modifier::none, MenuAction::choose_selected},
    {Key::space, modifier::none, MenuAction::choose_selected},
    {Key::character, modifier::none, MenuAction::choose_mnemonic},
}};

// Rows are tried in table order, and a row matches when all of its modifier bits are held.
// Alt+Space meets the alt row for space first and closes. Plain Space fails that row, goes on to
// the later space row with no modifiers, and chooses the selected item.
MenuAction menu_action(const model::InputEvent& e) {
    for (const MenuKeyRow& row : menu_keys) {
        if (row.key == e.key && (e.modifiers & row.modifiers) == row.modifiers)
            return row.action;
    }
    return MenuAction::none;
}

// The menu's selectable rows: enabled items that are not separators.
bool selectable(const model::MenuItem& item) {
    return !item.separator && item.enabled;
}

// Walks in `step` direction with wraparound, at most one full lap, and returns the first
// selectable index. The double modulo keeps negatives in range: with 5 items, from 0 and step -1
// gives (-1 % 5 + 5) % 5 = 4. If nothing is selectable, or items is empty (the loop never runs, so
// there is no modulo by zero), `from` comes back unchanged.
int step_selection(const std::vector<model::MenuItem>& items, int from, int step) {
    const int count = static_cast<int>(items.size());
    int i = from;
    for (int tries = 0; tries < count; ++tries) {
        i = ((i + step) % count + count) % count;
        if (selectable(items[static_cast<std::size_t>(i)]))
            return i;
    }
    return from;
}

// The first selectable item whose mnemonic letter equals the typed character, ignoring case, wins;
// -1 means none. The index from mnemonic_index is applied to the stripped label.
int mnemonic_match(const std::vector<model::MenuItem>& items, char typed) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int at = model::mnemonic_index(items[i].text);
        if (at < 0 || !selectable(items[i]))
            continue;
        const std::string label = model::strip_mnemonic(items[i].text);
        if (std::tolower(static_cast<unsigned char>(label[static_cast<std::size_t>(at)])) ==
            std::tolower(static_cast<unsigned char>(typed)))
            return static_cast<int>(i);
    }
    return -1;
}

// The menu's frame around its widest label.
model::Size system_menu_size(const std::vector<model::MenuItem>& items) {
    int width = 0;
    for (const auto& item : items)
        width = std::max(width, static_cast<int>(model::strip_mnemonic(item.text).size()));
    // Two border columns plus a space of padding on each side, and one border row above and below.
    // A widest label of 4 with 3 items gives 8 by 5.
    return {width + 4, static_cast<int>(items.size()) + 2};
}

void paint_system_menu(CellGrid& grid, model::Rect cells, const std::vector<model::MenuItem>& items,
                       int selected) {
    paint_frame(grid, {cells.x, cells.y}, {cells.width, cells.height}, "", false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const model::MenuItem& item = items[i];
        // Item rows start just under the top border.
        const int y = cells.y + 1 + static_cast<int>(i);
        if (item.separator) {
            paint_separator(grid, {cells.x, cells.y}, cells.width, y);
            continue;
        }
        Look look = item.enabled ? Look::text : Look::disabled;
        // The selection highlight overrides the disabled look.
        if (static_cast<int>(i) == selected)
            look = Look::focused;
        // The leading space is padding; the label is then filled with spaces to the inner width so
        // the highlight spans the whole row.
        const std::string label = " " + model::strip_mnemonic(item.text);
        grid.put_text({cells.x + 1, y}, label + std::string(cells.width - 2 - label.size(), ' '),
                      cells.width - 2, look);
        const int at = model::mnemonic_index(item.text);
        if (at >= 0) {
            // One column for the border and one for the leading space put the underline on the
            // mnemonic letter.
            const model::Point mnemonic{cells.x + 2 + at, y};
            Cell cell = grid.at(mnemonic);
            cell.underline = true;
            grid.put(mnemonic, cell);
        }
    }
}

} // namespace

// Shows a modal box and runs its own input loop until it is dismissed; the result is dialog_ok on
// every path. With input already closed it returns at once without showing anything.
int TerminalFrontEnd::message_box(model::Dialog* owner, const std::string& text,
                                  const std::string& caption, unsigned) {
    constexpr int result_ok = model::msg::dialog_ok;
    if (m_input_closed)
        return result_ok;
    const View* owner_view = owner != nullptr ? find_view(*owner) : nullptr;
    // Text is wrapped to the terminal width less 6, at least 1 column, on every place and paint,
    // so a resize rewraps it.
    auto lines_for = [text](model::Size terminal) {
        return wrap_lines(text, std::max(terminal.width - 6, 1));
    };
    Overlay box;
    box.place = [owner_view, lines_for,
                 caption](model::Size terminal) -> std::optional<model::Rect> {
        const auto lines = lines_for(terminal);
        // The box is wide enough for the caption plus 6 and for each line plus 4; the height adds
        // 4 rows to the line count for the frame and the OK row.
        int width = std::max(message_min_width, static_cast<int>(caption.size()) + 6);
        for (const auto& line : lines)
            width = std::max(width, static_cast<int>(line.size()) + 4);
        const model::Size size{width, static_cast<int>(lines.size()) + 4};
        // A box that does not fit the terminal gets no rectangle.
        if (size.width > terminal.width || size.height > terminal.height)
            return std::nullopt;
        // Centred over the owner while the owner is on screen, else in the terminal.
        model::Point centre{terminal.width / 2, terminal.height / 2};
        if (owner_view != nullptr && !owner_view->dialog->iconic()) {
            const model::Size outer = owner_view->layout.outer();
            centre = {owner_view->origin.x + outer.width / 2,
                      owner_view->origin.y + outer.height / 2};
        }
        // Clamping keeps the box on screen: terminal width 80, box width 20 and centre x 75 give
        // 65, clamped to 60.
        return model::Rect{std::clamp(centre.x - size.width / 2, 0, terminal.width - size.width),
                           std::clamp(centre.y - size.height / 2, 0, terminal.height - size.height),
                           size.width, size.height};
    };
    box.paint = [this, lines_for, caption](CellGrid& grid, model::Rect cells) {
        paint_frame(grid, {cells.x, cells.y}, {cells.width, cells.height}, caption, false);
        // Wraps against the current terminal size, so the lines agree with what place computed.
        const auto lines = lines_for(m_terminal->size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            grid.put_text({cells.x + 2, cells.y + 1 + static_cast<int>(i)}, lines[i],
                          cells.width - 4, Look::text);
        grid.put_text({cells.x + (cells.width - ok_label_width) / 2, cells.bottom() - 2}, ok_label,
                      ok_label_width, Look::focused);
    };
    box.hints = {"Enter closes"};
    m_overlays.push_back(std::move(box));
    redraw();

    // Enter, Space, Esc or the letter o closes the box. A click closes it only on the OK button. A
    // resize does nothing in this loop.
    for (bool done = false; !done;) {
        const TerminalEvent input = next_input();
        switch (input.kind) {
        case TerminalEvent::Kind::closed:
            done = true;
            break;
        case TerminalEvent::Kind::key: {
            const Key key = input.key.key;
            done = key == Key::enter || key == Key::space || key == Key::escape ||
                   (key == Key::character && std::tolower(input.key.character) == 'o');
            break;
        }
        case TerminalEvent::Kind::click: {
            // The box is the topmost overlay here; its cells are where it was placed, and the
            // button rectangle is worked out as in paint.
            const model::Rect& cells = m_overlays.back().cells;
            const model::Rect button{cells.x + (cells.width - ok_label_width) / 2,
                                     cells.bottom() - 2, ok_label_width, 1};
            done = button.contains(input.at);
            break;
        }
        case TerminalEvent::Kind::resize:
            break;
        }
    }
    // Removes the box before returning so the next redraw no longer shows it.
    m_overlays.pop_back();
    redraw();
    return result_ok;
}

std::optional<model::Rect> TerminalFrontEnd::place_menu(const View& view, model::Size menu,
                                                        model::Size terminal) const {
    // Like the message box, a menu that does not fit gets no rectangle.
    if (menu.width > terminal.width || menu.height > terminal.height)
        return std::nullopt;
    // Below the frame's top-left corner; above the icon bar of a minimised dialog.
    model::Point at{view.origin.x + 1, view.origin.y + 1};
    if (view.dialog->iconic())
        at = {0, icon_bar_of(view).y - menu.height};
    return model::Rect{std::clamp(at.x, 0, terminal.width - menu.width),
                       std::clamp(at.y, 0, terminal.height - menu.height), menu.width, menu.height};
}

// Returns the chosen item's command, or 0 when input is closed, the dialog has no view, the menu
// is empty or it is dismissed.
unsigned TerminalFrontEnd::track_system_menu(model::Dialog& dialog) {
    View* view = find_view(dialog);
    if (m_input_closed || view == nullptr)
        return 0;
    const std::vector<model::MenuItem> items = dialog.system_menu().items();
    if (items.empty())
        return 0;
    const model::Size size = system_menu_size(items);
    // Starting from -1 with step 1 selects the first selectable item, or stays at -1 if there is
    // none.
    int selected = step_selection(items, -1, 1);

    Overlay menu;
    menu.place = [this, view, size](model::Size terminal) {
        return place_menu(*view, size, terminal);
    };
    // Captures the local items and selection by reference, so the overlay must be popped before
    // this function returns, as it is below.
    menu.paint = [&items, &selected](CellGrid& grid, model::Rect cells) {
        paint_system_menu(grid, cells, items, selected);
    };
    menu.hints = {"Up/Down choose", "Enter selects", "Esc closes"};
    m_overlays.push_back(std::move(menu));
    redraw();
    // Updates `selected` through the reference, which the paint lambda reads on each redraw.
    const unsigned command = choose_menu_command(items, selected);
    m_overlays.pop_back();
    redraw();
    // Keyboard moving starts only after the menu overlay is gone.
    if (command == model::msg::SC_MOVE)
        run_move(*view);
    return command;
}

unsigned TerminalFrontEnd::choose_menu_command(const std::vector<model::MenuItem>& items,
                                               int& selected) {
    for (;;) {
        const TerminalEvent input = next_input();
        int chosen = -1;
        if (input.kind == TerminalEvent::Kind::closed)
            return 0;
        // A click outside the menu dismisses it. A click inside maps its row to an item index, so
        // a border row gives -1 or items.size(), which the range check below rejects.
        if (input.kind == TerminalEvent::Kind::click) {
            const model::Rect& cells = m_overlays.back().cells;
            if (!cells.contains(input.at))
                return 0;
            chosen = input.at.y - cells.y - 1;
        } else {
            switch (menu_action(input.key)) {
            case MenuAction::close:
                return 0;
            case MenuAction::select_previous:
                selected = step_selection(items, selected, -1);
                redraw();
                break;
            case MenuAction::select_next:
                selected = step_selection(items, selected, 1);
                redraw();
                break;
            case MenuAction::choose_selected:
                chosen = selected;
                break;
            case MenuAction::choose_mnemonic:
                chosen = mnemonic_match(items, input.key.character);
                break;
            case MenuAction::none:
                break;
            }
        }
        // Separators and disabled items can never be chosen, whether by click, Enter or mnemonic.
        if (chosen >= 0 && chosen < static_cast<int>(items.size()) &&
            selectable(items[static_cast<std::size_t>(chosen)]))
            return items[static_cast<std::size_t>(chosen)].command;
    }
}

// Moves the view with the arrow keys by changing its offset, with m_moving set for the duration.
// Enter or Space keeps the new place, Esc puts the starting offset back, and a closed input ends
// the move.
void TerminalFrontEnd::run_move(View& view) {
    const model::Point start = view.offset;
    m_moving = true;
    redraw();
    // Clears m_moving and redraws on every return path.
    struct MoveEnd {
        TerminalFrontEnd& front_end;
        ~MoveEnd() {
            front_end.m_moving = false;
            front_end.redraw();
        }
    } move_end{*this};
    for (;;) {
        const TerminalEvent input = next_input();
        if (input.kind == TerminalEvent::Kind::closed)
            return;
        // Clicks and resizes are ignored while moving.
        if (input.kind != TerminalEvent::Kind::key)
            continue;
        model::Point step;
        switch (input.key.key) {
        case Key::left:
            step = {-1, 0};
            break;
        case Key::right:
            step = {1, 0};
            break;
        case Key::up:
            step = {0, -1};
            break;
        case Key::down:
            step = {0, 1};
            break;
        case Key::enter:
        case Key::space:
            return;
        case Key::escape:
            view.offset = start;
            return;
        case Key::character:
        case Key::tab:
        case Key::backspace:
        case Key::delete_forward:
        case Key::home:
        case Key::end:
        case Key::f10:
            // Other keys neither move nor end the move.
            continue;
        }
        // A step that the screen edge stops is not taken, so the offset never runs away.
        const model::Point before = view.origin;
        // The redraw recomputes origin from the offset. If the edge clamps it, origin equals
        // `before` and the step is undone.
        view.offset = {view.offset.x + step.x, view.offset.y + step.y};
        redraw();
        if (view.origin == before)
            view.offset = {view.offset.x - step.x, view.offset.y - step.y};
    }
}

} // namespace ui::tui
