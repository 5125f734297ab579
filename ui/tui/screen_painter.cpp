// Frames, controls, the icon bar, the lines below the dialogs and the too-small notice, drawn
// into a cell grid.
#include "ui/tui/screen_painter.h"
#include "ui/model/window_styles.h"

#include <algorithm>

namespace ui::tui {

namespace {

// The marker of a static icon and of a minimised dialog's icon bar. It is three cells wide, so
// icon_bar_text's length counts it as three.
constexpr const char* icon_glyph = "[*]";
constexpr const char* hint_gap = "  ";

// The first column of an edit box's text so that the caret stays inside the field.
std::size_t first_shown(const model::Control& edit, int width) {
    // The width is taken as at least 1, so a zero or negative width still keeps the caret in view.
    // Example: width 10, caret 14 gives first 5, so the caret lands in column 9, the last one; any
    // caret below 10 gives 0.
    const auto columns = static_cast<std::size_t>(std::max(width, 1));
    return edit.caret >= columns ? edit.caret - columns + 1 : 0;
}

// Returns the caret's cell.
CursorSpot paint_edit(CellGrid& grid, const model::Control& edit, model::Rect cells, bool focused,
                      bool underline_shows) {
    const std::string text = printable(edit.text);
    // Only the focused box scrolls to follow its caret; an unfocused box always shows its text
    // from the start.
    const std::size_t first = focused ? first_shown(edit, cells.width) : 0;
    for (int column = 0; column < cells.width; ++column) {
        const std::size_t index = first + static_cast<std::size_t>(column);
        const bool has_char = index < text.size();
        // The selection is the half-open range [selection_begin, selection_end), and it is drawn
        // only in the focused box.
        const bool selected =
            focused && index >= edit.selection_begin && index < edit.selection_end;
        Look look = focused ? Look::field_focused : Look::field;
        if (selected)
            look = Look::field_selected;
        char c = has_char ? text[index] : ' ';
        // The '_' fill is used only on unfocused boxes, and only when the terminal cannot show
        // underlining.
        if (!has_char && !focused && !underline_shows)
            c = '_';
        grid.put({cells.x + column, cells.y}, c, look);
    }
    // The caret is limited to the text's length before it is turned into a column relative to the
    // first shown character. The spot is always marked visible, but paint_dialog keeps it only for
    // the focused control.
    const std::size_t caret = std::min(edit.caret, text.size());
    return {{cells.x + static_cast<int>(caret - first), cells.y}, true};
}

// Returns the cell of the label's first letter.
CursorSpot paint_button(CellGrid& grid, const model::Control& button, model::Rect cells,
                        bool focused, bool enter_target) {
    const std::string label = button_label(button, enter_target);
    const int width = static_cast<int>(label.size());
    // The label is centred in its cells. Example: 12 cells and an 8-character label put it 2 cells
    // in; a label wider than the cells starts at the left edge and put_text clips it at the right
    // edge.
    const int x = cells.x + std::max(0, (cells.width - width) / 2);
    // The Look is chosen in order of rising precedence: disabled overrides focus, and focus
    // overrides the Enter-target look.
    Look look = enter_target ? Look::button_default : Look::button;
    if (focused)
        look = Look::focused;
    if (!button.enabled())
        look = Look::disabled;
    grid.put_text({x, cells.y}, label, cells.right() - x, look);
    // The cursor spot is two cells into the label and invisible, so the hidden terminal cursor
    // rests on the focused button.
    return {{x + 2, cells.y}, false};
}

void paint_static(CellGrid& grid, const model::Control& control, model::Rect cells) {
    const std::string text = display_text(control);
    const int width = static_cast<int>(text.size());
    int x = cells.x;
    // Only centre and right alignment move the text; any other style value leaves it left-aligned.
    // Example: 20 cells and 5 characters of right-aligned text start 15 cells in.
    switch (control.style & model::style::SS_TYPEMASK) {
    case model::style::SS_CENTER:
        x += std::max(0, (cells.width - width) / 2);
        break;
    case model::style::SS_RIGHT:
        x += std::max(0, cells.width - width);
        break;
    default:
        break;
    }
    grid.put_text({x, cells.y}, text, cells.right() - x,
                  control.enabled() ? Look::text : Look::disabled);
}

// Whether every word of text fits the width, so that wrapping cuts none.
bool words_fit(const std::string& text, int width) {
    // Words are split at single spaces, and a double space yields an empty word, which always
    // fits. Example: "needs 45x15," at width 5 fails, because "45x15," is 6 long.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (static_cast<int>(end - start) > width)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

model::Rect close_box_cells(model::Size outer) {
    // The box ends one cell before the right corner. Example: outer width 20 gives columns 16 to
    // 18, with the corner at 19.
    return {outer.width - 4, 0, 3, 1};
}

void paint_frame(CellGrid& grid, model::Point origin, model::Size outer, const std::string& caption,
                 bool close_box) {
    const int right = origin.x + outer.width - 1;
    const int bottom = origin.y + outer.height - 1;
    // The whole rectangle, border included, is blanked first, so nothing drawn earlier underneath
    // shows through the frame.
    for (int y = origin.y; y <= bottom; ++y)
        for (int x = origin.x; x <= right; ++x)
            grid.put({x, y}, ' ', Look::text);
    for (int x = origin.x + 1; x < right; ++x) {
        grid.put_line({x, origin.y}, Line::horizontal, Look::frame);
        grid.put_line({x, bottom}, Line::horizontal, Look::frame);
    }
    for (int y = origin.y + 1; y < bottom; ++y) {
        grid.put_line({origin.x, y}, Line::vertical, Look::frame);
        grid.put_line({right, y}, Line::vertical, Look::frame);
    }
    grid.put_line({origin.x, origin.y}, Line::top_left, Look::frame);
    grid.put_line({right, origin.y}, Line::top_right, Look::frame);
    grid.put_line({origin.x, bottom}, Line::bottom_left, Look::frame);
    grid.put_line({right, bottom}, Line::bottom_right, Look::frame);

    // The close box reserves "[x]" plus one gap cell. room leaves out the two corners and the two
    // padding blanks. Example: width 30 with a close box gives room 22, and the caption is centred
    // within the 24 columns left of the box.
    const int close_width = close_box ? 4 : 0;
    const int room = outer.width - 4 - close_width;
    if (room > 0 && !caption.empty()) {
        const std::string shown = " " + caption.substr(0, static_cast<std::size_t>(room)) + " ";
        const int x =
            origin.x + 1 +
            std::max(0, (outer.width - 2 - close_width - static_cast<int>(shown.size())) / 2);
        grid.put_text({x, origin.y}, shown, static_cast<int>(shown.size()), Look::caption);
    }
    // The box is drawn only from width 6 upward, so its column, width - 4, always clears the left
    // corner.
    if (close_box && outer.width >= 6) {
        const model::Rect box = close_box_cells(outer);
        grid.put_text({origin.x + box.x, origin.y}, "[x]", box.width, Look::frame);
    }
}

void paint_separator(CellGrid& grid, model::Point origin, int width, int y) {
    grid.put_line({origin.x, y}, Line::left_tee, Look::frame);
    for (int x = origin.x + 1; x < origin.x + width - 1; ++x)
        grid.put_line({x, y}, Line::horizontal, Look::frame);
    grid.put_line({origin.x + width - 1, y}, Line::right_tee, Look::frame);
}

std::optional<CursorSpot> paint_dialog(CellGrid& grid, const model::Dialog& dialog,
                                       const CellLayout& layout, model::Point origin, bool active,
                                       bool underline_shows) {
    paint_frame(grid, origin, layout.outer(), dialog.caption(), dialog.has_system_menu());
    // Layout rectangles are relative to the client area, one cell inside the frame on each side.
    const model::Point client{origin.x + 1, origin.y + 1};
    // An inactive dialog shows no focus, so it returns no cursor spot.
    const model::Control* focus = active ? dialog.focused() : nullptr;
    const int enter_target = dialog.enter_target_id();
    std::optional<CursorSpot> cursor;
    const auto& controls = dialog.controls();
    // The loop is bounded by both lists, so a control without a layout rectangle is never drawn.
    for (std::size_t i = 0; i < controls.size() && i < layout.controls.size(); ++i) {
        const model::Control& control = controls[i];
        if (!control.visible())
            continue;
        const model::Rect& local = layout.controls[i];
        const model::Rect cells{client.x + local.x, client.y + local.y, local.width, local.height};
        const bool focused = &control == focus;
        switch (control.kind) {
        case model::ControlKind::push_button: {
            const CursorSpot spot =
                paint_button(grid, control, cells, focused, active && control.id == enter_target);
            if (focused)
                cursor = spot;
            break;
        }
        case model::ControlKind::edit: {
            const CursorSpot spot = paint_edit(grid, control, cells, focused, underline_shows);
            if (focused)
                cursor = spot;
            break;
        }
        case model::ControlKind::static_text:
            paint_static(grid, control, cells);
            break;
        case model::ControlKind::static_icon:
            grid.put_text({cells.x, cells.y}, icon_glyph, cells.width, Look::caption);
            break;
        case model::ControlKind::other:
            // A control of another kind that is two rows or taller is drawn as a captioned frame;
            // a single row is drawn as plain text.
            if (cells.height >= 2)
                paint_frame(grid, {cells.x, cells.y}, {cells.width, cells.height},
                            display_text(control), false);
            else
                grid.put_text({cells.x, cells.y}, display_text(control), cells.width, Look::text);
            break;
        }
    }
    // The result stays empty unless a focused, visible push button or edit box was painted.
    return cursor;
}

namespace {

// " [*] Caption " and, with a system menu, "[x] " after it.
std::string icon_bar_text(const model::Dialog& dialog) {
    // The length of this text sets the bar's width. Example: caption "Setup" gives " [*] Setup "
    // (11 cells), or 15 cells with "[x] " added.
    std::string text = std::string(" ") + icon_glyph + " " + dialog.caption() + " ";
    if (dialog.has_system_menu())
        text += "[x] ";
    return text;
}

} // namespace

model::Rect icon_bar_cells(const model::Dialog& dialog, int y, int terminal_width) {
    const int cells = static_cast<int>(icon_bar_text(dialog).size());
    // A negative row is taken as row 0, and the bar is clipped to the terminal's width.
    return {0, std::max(y, 0), std::min(terminal_width, cells), 1};
}

model::Rect icon_bar_close_box(model::Rect bar) {
    // The box covers the last four cells of the bar, less the trailing blank. Example: a bar of
    // width 15 gives columns 11 to 13.
    return {bar.width - 4, 0, 3, 1};
}

void paint_icon_bar(CellGrid& grid, const model::Dialog& dialog, model::Rect cells) {
    grid.put_text({cells.x, cells.y}, icon_bar_text(dialog), cells.width, Look::focused);
}

void paint_lines(CellGrid& grid, int y, const std::vector<std::string>& lines, Look look) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        grid.put_text({0, y + static_cast<int>(i)}, lines[i], grid.size().width, look);
}

void paint_key_hints(CellGrid& grid, int y, const std::vector<std::string>& hints) {
    std::string row;
    for (const auto& hint : hints) {
        // Hints are taken in order, and the first one that does not fit ends the row, so a shorter
        // hint after it is never tried. Example: at width 30, "Tab/Shift+Tab move" fits (18), but
        // adding "  Enter presses" makes 33, so only the first hint shows.
        const std::string next = row.empty() ? hint : row + hint_gap + hint;
        if (static_cast<int>(next.size()) > grid.size().width)
            break;
        row = next;
    }
    grid.put_text({0, y}, row, grid.size().width, Look::hint);
}

std::vector<std::string> too_small_notice(model::Size needed, model::Size terminal) {
    const std::string size = std::to_string(needed.width) + "x" + std::to_string(needed.height);
    const std::string has = std::to_string(terminal.width) + "x" + std::to_string(terminal.height);
    // Width and height are taken as at least 1, so a zero-sized terminal still gets a notice.
    const int width = std::max(terminal.width, 1);
    const int height = std::max(terminal.height, 1);
    // Each form in phrases that stay on one line where they can; shorter forms for less room.
    const std::vector<std::vector<std::string>> forms = {
        {"Terminal too small:", "needs " + size + ",", "has " + has},
        {"Terminal too small:", "needs " + size},
        {"Too small:", "needs " + size},
        {"Needs " + size},
        {size},
    };
    // Forms are tried longest first. Each phrase joins the previous line with a blank if it fits
    // there; otherwise it is wrapped onto new lines. A form is taken only if none of its words
    // were cut and its lines fit the height. Example: needing 45x15 on a 30x10 terminal, "needs
    // 45x15," would make a line of 32, so it starts a new line; "has 30x10" then joins it at 22.
    // The result is two lines, which fit.
    for (const auto& phrases : forms) {
        std::vector<std::string> lines;
        bool whole = true;
        for (const auto& phrase : phrases) {
            whole = whole && words_fit(phrase, width);
            if (!lines.empty() &&
                static_cast<int>(lines.back().size() + 1 + phrase.size()) <= width) {
                lines.back() += " " + phrase;
                continue;
            }
            for (auto& line : wrap_lines(phrase, width))
                lines.push_back(std::move(line));
        }
        if (whole && static_cast<int>(lines.size()) <= height)
            return lines;
    }
    // If even the bare size does not fit, it is wrapped anyway and may be cut.
    return wrap_lines(size, width);
}

void paint_too_small(CellGrid& grid, model::Size needed) {
    paint_lines(grid, 0, too_small_notice(needed, grid.size()), Look::caption);
}

} // namespace ui::tui
