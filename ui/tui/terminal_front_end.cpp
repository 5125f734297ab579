// The terminal front end's views: opening and closing dialogs, drawing the screen, and input.
#include "ui/tui/terminal_front_end.h"
#include "ui/tui/curses_terminal.h"
#include "ui/tui/screen_painter.h"

#include <algorithm>

namespace ui::tui {

namespace {

// Ends a line that was cut short with "...", within the width.
void mark_cut(std::string& line, int width) {
    // The room is at least 3, so "..." always fits; the mark is added even when nothing had to be
    // cut. Example: width 10 and "abcdefghij" give "abcdefg...".
    const std::size_t room = static_cast<std::size_t>(std::max(width, 3));
    if (line.size() + 3 > room)
        line.resize(room - 3);
    line += "...";
}

model::Size larger(model::Size a, model::Size b) {
    return {std::max(a.width, b.width), std::max(a.height, b.height)};
}

const std::vector<std::string> k_dialog_hints = {"Tab/Shift+Tab move", "Enter presses", "F10 menu",
                                                 "Esc closes"};
const std::vector<std::string> k_minimised_hints = {"Enter restores", "F10 menu", "Esc closes"};
const std::vector<std::string> k_move_hints = {"Arrows move", "Enter places", "Esc cancels"};

} // namespace

TerminalFrontEnd::TerminalFrontEnd(std::unique_ptr<Terminal> terminal)
    : m_terminal(std::move(terminal)) {}

TerminalFrontEnd::~TerminalFrontEnd() = default;

model::BaseUnits TerminalFrontEnd::base_units(const model::FontSpec&) {
    // Every font gets the same cell units, so dialog units map to character cells.
    return cell_base_units;
}

void TerminalFrontEnd::open_view(model::Dialog& dialog) {
    // The layout follows the texts the dialog starts with (after WM_INITDIALOG).
    m_views.push_back({&dialog, lay_out(dialog.controls(), dialog.size()), {}, {}});
    // The screen is redrawn at once, so the new dialog shows before any input is awaited.
    redraw();
}

void TerminalFrontEnd::close_view(model::Dialog& dialog) {
    // Every view of this dialog is removed.
    std::erase_if(m_views, [&dialog](const View& view) { return view.dialog == &dialog; });
    redraw();
}

void TerminalFrontEnd::present(model::Dialog&) {
    // Synchronous: the screen shows the new state when this returns.
    redraw();
}

void TerminalFrontEnd::show_notice(const std::string& text, int) {
    // The notice is only stored here; it appears at the next redraw. The control id is not used.
    m_notice = text;
}

TerminalFrontEnd::View* TerminalFrontEnd::find_view(const model::Dialog& dialog) {
    for (auto& view : m_views)
        if (view.dialog == &dialog)
            return &view;
    return nullptr;
}

std::vector<std::string> TerminalFrontEnd::key_hints() const {
    // Precedence: the topmost overlay's hints, then moving, then a minimised top dialog, then the
    // dialog hints; there are no hints when no dialog is open.
    if (!m_overlays.empty())
        return m_overlays.back().hints;
    if (m_moving)
        return k_move_hints;
    if (!m_views.empty() && m_views.back().dialog->iconic())
        return k_minimised_hints;
    return m_views.empty() ? std::vector<std::string>{} : k_dialog_hints;
}

model::Rect TerminalFrontEnd::icon_bar_of(const View& view) const {
    // The bar sits on the last row of the dialog area, just above the message line. It uses
    // m_area_height from the last redraw, so it is valid only after one.
    return icon_bar_cells(*view.dialog, m_area_height - 1, m_terminal->size().width);
}

void TerminalFrontEnd::redraw() {
    const model::Size terminal = m_terminal->size();
    CellGrid grid(terminal);

    // The dialogs come first; the message line and then the key hints take the rows left below.
    model::Size needed;
    bool iconic = false;
    for (const auto& view : m_views) {
        if (view.dialog->iconic())
            iconic = true;
        else
            needed = larger(needed, view.layout.outer());
    }
    // Minimised dialogs add no size of their own but need one row for the icon bar.
    const int dialog_rows = std::max(needed.height, iconic ? 1 : 0);
    bool fits = needed.width <= terminal.width && dialog_rows <= terminal.height;
    // Example: 24 rows and 20 dialog rows leave 4 spare; the hints take one and the message gets
    // up to 3. With only 1 spare row and a notice, the message takes it and no hints show.
    int spare = std::max(terminal.height - dialog_rows, 0);
    // The key hints keep the last row unless the message has only that row left.
    const int hint_rows = spare > 1 || (spare == 1 && m_notice.empty()) ? 1 : 0;
    spare -= hint_rows;
    std::vector<std::string> message =
        m_notice.empty() ? std::vector<std::string>{} : wrap_lines(m_notice, terminal.width);
    // A message cut to the spare rows ends in "..."; with no spare rows it is dropped whole, with
    // no mark.
    if (static_cast<int>(message.size()) > spare) {
        message.resize(static_cast<std::size_t>(spare));
        if (!message.empty())
            mark_cut(message.back(), terminal.width);
    }
    // The dialog area is every row not used by the message and the hints, so it can be taller than
    // the dialogs need.
    m_area_height = terminal.height - static_cast<int>(message.size()) - hint_rows;

    const model::Size area{terminal.width, m_area_height};
    for (auto& view : m_views) {
        if (view.dialog->iconic())
            continue;
        // A view whose centred place cannot be found hides the whole screen, not just that view.
        if (auto origin = place_centred(view.layout.outer(), area, view.offset))
            view.origin = *origin;
        else
            fits = false;
    }
    for (auto& overlay : m_overlays) {
        // Overlays are placed on the whole terminal rather than the dialog area, and their sizes
        // join needed so the too-small notice reports them.
        if (auto cells = overlay.place(terminal)) {
            overlay.cells = *cells;
            needed = larger(needed, {cells->width, cells->height});
        } else {
            fits = false;
        }
    }
    // m_hidden decides what next_input lets through until the next redraw.
    m_hidden = !fits;
    if (m_hidden) {
        // The notice replaces everything, and the cursor is hidden on the bottom row.
        paint_too_small(grid, needed);
        grid.set_cursor({0, std::max(terminal.height - 1, 0)}, false);
        m_terminal->show(grid);
        return;
    }

    std::optional<CursorSpot> cursor;
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        const View& view = m_views[i];
        // Only the top view is active, and only while no overlay is open.
        const bool active = i + 1 == m_views.size() && m_overlays.empty();
        if (view.dialog->iconic())
            paint_icon_bar(grid, *view.dialog, icon_bar_of(view));
        else if (auto spot = paint_dialog(grid, *view.dialog, view.layout, view.origin, active,
                                          m_terminal->underline_shows()))
            cursor = spot;
    }
    paint_lines(grid, m_area_height, message, Look::message);
    if (hint_rows > 0)
        paint_key_hints(grid, terminal.height - 1, key_hints());
    // Overlays are painted last, in stacking order, so they cover the dialogs and the lines below
    // them.
    for (auto& overlay : m_overlays)
        overlay.paint(grid, overlay.cells);

    // The cursor rests on the focused control even where it is hidden.
    if (cursor && m_overlays.empty())
        grid.set_cursor(cursor->cell, cursor->visible);
    else
        grid.set_cursor({0, std::max(terminal.height - 1, 0)}, false);
    m_terminal->show(grid);
}

TerminalEvent TerminalFrontEnd::next_input() {
    // Resizes are handled here by redrawing and are never returned. Once input is closed, the flag
    // stays set, so later calls return closed without reading.
    while (!m_input_closed) {
        TerminalEvent event = m_terminal->next_event();
        switch (event.kind) {
        case TerminalEvent::Kind::closed:
            m_input_closed = true;
            break;
        case TerminalEvent::Kind::resize:
            redraw();
            break;
        case TerminalEvent::Kind::key:
            // Hidden, only Escape acts: it closes whatever is on top, as the user expects.
            if (!m_hidden || event.key.key == model::Key::escape)
                return event;
            break;
        case TerminalEvent::Kind::click:
            if (!m_hidden)
                return event;
            break;
        }
    }
    return TerminalEvent::input_closed();
}

std::optional<model::InputEvent> TerminalFrontEnd::dialog_click(View& view,
                                                                const TerminalEvent& click) {
    const bool left = click.button == MouseButton::left;
    // On a minimised dialog, a click outside the bar is ignored and a right click opens the system
    // menu. A left click on the close box closes the dialog; anywhere else on the bar it restores
    // it.
    if (view.dialog->iconic()) {
        const model::Rect bar = icon_bar_of(view);
        if (!bar.contains(click.at))
            return std::nullopt;
        if (!left)
            return model::InputEvent::open_system_menu();
        if (view.dialog->has_system_menu() &&
            icon_bar_close_box(bar).contains({click.at.x - bar.x, 0}))
            return model::InputEvent::close();
        return model::InputEvent::sys_command(model::msg::SC_RESTORE);
    }
    const model::Size outer = view.layout.outer();
    // Example: origin (10,5) and a click at (12,7) give (2,2) in the frame, and (1,1) in the
    // client area once the border is taken off.
    const model::Point in_frame{click.at.x - view.origin.x, click.at.y - view.origin.y};
    if (!model::Rect{0, 0, outer.width, outer.height}.contains(in_frame))
        return std::nullopt;
    if (!left)
        return model::InputEvent::open_system_menu();
    if (view.dialog->has_system_menu() && close_box_cells(outer).contains(in_frame))
        return model::InputEvent::close();
    const int index =
        control_at(view.layout, view.dialog->controls(), {in_frame.x - 1, in_frame.y - 1});
    // A negative index means no control is under the click, for example on the border or in empty
    // space, and the click is dropped.
    if (index < 0)
        return std::nullopt;
    return model::InputEvent::click(view.dialog->controls()[static_cast<std::size_t>(index)].id);
}

model::InputEvent TerminalFrontEnd::wait_input(model::Dialog& dialog) {
    for (;;) {
        const TerminalEvent input = next_input();
        switch (input.kind) {
        case TerminalEvent::Kind::closed:
            return model::InputEvent::input_closed();
        case TerminalEvent::Kind::key:
            // A minimised dialog comes back with Enter, as its icon bar's hint says.
            if (dialog.iconic() && input.key.kind == model::InputEvent::Kind::key &&
                input.key.key == model::Key::enter)
                return model::InputEvent::sys_command(model::msg::SC_RESTORE);
            return input.key;
        case TerminalEvent::Kind::click:
            // Only clicks on the dialog being waited on count; a click that misses it is dropped
            // and the wait goes on.
            if (View* view = find_view(dialog))
                if (auto event = dialog_click(*view, input))
                    return *event;
            break;
        // next_input never returns a resize; this case only keeps the switch complete.
        case TerminalEvent::Kind::resize:
            break;
        }
    }
}

} // namespace ui::tui

namespace ui {

std::unique_ptr<FrontEnd> make_terminal_front_end() {
    auto terminal = tui::CursesTerminal::open();
    // A null result means there is no terminal front end, because the terminal could not be
    // opened.
    if (!terminal)
        return nullptr;
    return std::make_unique<tui::TerminalFrontEnd>(std::move(terminal));
}

bool terminal_front_end_built() {
    return true;
}

} // namespace ui
