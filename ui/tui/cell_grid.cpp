// The in-memory screen and its text form.
#include "ui/tui/cell_grid.h"

#include <algorithm>

namespace ui::tui {

namespace {

// Reads outside the grid return a reference to this, so at always has a live cell to hand back.
const Cell k_blank{};

// UTF-8 of the box-drawing character for each frame piece.
const char* box_drawing(Line line) {
    // Line::none gives a single blank, keeping one column per cell in the text form.
    switch (line) {
    case Line::horizontal:
        return "\u2500";
    case Line::vertical:
        return "\u2502";
    case Line::top_left:
        return "\u250C";
    case Line::top_right:
        return "\u2510";
    case Line::bottom_left:
        return "\u2514";
    case Line::bottom_right:
        return "\u2518";
    case Line::left_tee:
        return "\u251C";
    case Line::right_tee:
        return "\u2524";
    case Line::none:
        break;
    }
    return " ";
}

} // namespace

// Negative sizes clamp to zero, giving an empty grid whose every read yields k_blank; cells are
// stored row by row.
CellGrid::CellGrid(model::Size size)
    : m_size{std::max(size.width, 0), std::max(size.height, 0)},
      m_cells(static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height)) {}

bool CellGrid::contains(model::Point at) const {
    return at.x >= 0 && at.y >= 0 && at.x < m_size.width && at.y < m_size.height;
}

const Cell& CellGrid::at(model::Point at) const {
    if (!contains(at))
        return k_blank;
    // Row-major: cell (x, y) sits at y * width + x, so (3, 2) in an 80-wide grid is index 163.
    return m_cells[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(m_size.width) +
                   static_cast<std::size_t>(at.x)];
}

void CellGrid::put(model::Point at, Cell cell) {
    if (contains(at))
        m_cells[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(m_size.width) +
                static_cast<std::size_t>(at.x)] = cell;
}

void CellGrid::put(model::Point at, char character, Look look) {
    put(at, Cell{character, Line::none, look, false});
}

void CellGrid::put_line(model::Point at, Line line, Look look) {
    put(at, Cell{' ', line, look, false});
}

void CellGrid::put_text(model::Point at, const std::string& text, int width, Look look) {
    const std::string safe = printable(text);
    // A width of zero or less writes nothing; text running past the right edge is dropped cell by
    // cell by put.
    const int count = std::min(width, static_cast<int>(safe.size()));
    for (int i = 0; i < count; ++i)
        put({at.x + i, at.y}, safe[static_cast<std::size_t>(i)], look);
}

void CellGrid::set_cursor(model::Point at, bool visible) {
    m_cursor = at;
    m_cursor_visible = visible;
}

std::string CellGrid::row_text(int y) const {
    std::string row;
    std::size_t kept = 0;
    for (int x = 0; x < m_size.width; ++x) {
        const Cell& cell = at({x, y});
        // A frame piece becomes a three-byte UTF-8 sequence, so the row string can be longer in
        // bytes than the grid is wide.
        if (cell.line != Line::none)
            row += box_drawing(cell.line);
        else
            row += cell.character;
        // kept holds the byte length up to the last non-blank cell; the resize then cuts the
        // trailing blank cells, written or not.
        if (cell.line != Line::none || cell.character != ' ')
            kept = row.size();
    }
    row.resize(kept);
    return row;
}

std::string CellGrid::text() const {
    std::string text;
    for (int y = 0; y < m_size.height; ++y)
        text += row_text(y) + "\n";
    return text;
}

std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Through unsigned char, bytes 0x80 and above compare as large values rather than negative
        // ones, so they become '?'.
        const auto byte = static_cast<unsigned char>(c);
        // A line end cannot show in a one-line field: it reads as a blank, as on the desktop.
        if (c == '\r' || c == '\n')
            c = ' ';
        else if (byte < 0x20 || byte >= 0x7F)
            c = '?';
    }
    return out;
}

} // namespace ui::tui
