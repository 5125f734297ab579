// A terminal screen in memory: a grid of cells (a character or a line-drawing piece, and the
// look the painter gave it) with the cursor. The painter draws here; a terminal only copies it,
// and tests compare it as text.
#pragma once

#include "ui/model/geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ui::tui {

// Pieces of the frames, drawn with the terminal's line characters.
enum class Line : std::uint8_t {
    none,
    horizontal,
    vertical,
    top_left,
    top_right,
    bottom_left,
    bottom_right,
    left_tee,
    right_tee,
};

// What a cell is for; the terminal chooses attributes and colours for each.
enum class Look : std::uint8_t {
    blank,          // the screen around the dialogs
    frame,          // borders, the close box
    caption,        // a frame's caption, the icon glyph, the too-small notice
    text,           // static text and the inside of frames
    field,          // an edit box without the focus
    field_focused,  // the focused edit box
    field_selected, // the selected text in the focused edit box
    button,         // a push button
    button_default, // the button Enter presses
    focused,        // the focused button, the chosen menu item, the minimised dialog
    disabled,       // greyed items and controls
    message,        // the message line below the dialogs
    hint,           // the key-hint line
};
inline constexpr std::size_t look_count = static_cast<std::size_t>(Look::hint) + 1;

struct Cell {
    char character = ' '; // printable ASCII; unused when line is set
    Line line = Line::none;
    Look look = Look::blank;
    bool underline = false; // a menu item's mnemonic

    friend bool operator==(const Cell&, const Cell&) = default;
};

class CellGrid {
public:
    explicit CellGrid(model::Size size = {});

    model::Size size() const { return m_size; }
    bool contains(model::Point at) const;
    // The cell at a place on the grid; writes outside it are dropped, reads give a blank.
    const Cell& at(model::Point at) const;
    void put(model::Point at, Cell cell);
    void put(model::Point at, char character, Look look);
    void put_line(model::Point at, Line line, Look look);
    // Text from at, one cell a byte, at most width cells; bytes a terminal would take as
    // commands show as '?' and line ends as blanks.
    void put_text(model::Point at, const std::string& text, int width, Look look);

    // Where the terminal cursor rests, and whether it shows (it shows in an edit box).
    model::Point cursor() const { return m_cursor; }
    bool cursor_visible() const { return m_cursor_visible; }
    void set_cursor(model::Point at, bool visible);

    // The characters row by row, each row without its trailing blanks and ending in '\n';
    // frame pieces as the Unicode box-drawing characters.
    std::string text() const;
    // One row of the grid in the same form, without the '\n'.
    std::string row_text(int y) const;

private:
    model::Size m_size;
    std::vector<Cell> m_cells;
    model::Point m_cursor;
    bool m_cursor_visible = false;
};

// The text with the bytes a terminal would take as commands (controls, escape, non-ASCII) as
// '?' and line ends as blanks, so that no text from a program or a device acts on the terminal.
std::string printable(const std::string& text);

} // namespace ui::tui
