// Drawing a screen into a cell grid: framed boxes, a dialog with its controls, the one-line icon
// bar of a minimised dialog, the message and key-hint lines below the dialogs, and the notice
// shown when the terminal is too small.
#pragma once

#include "ui/model/dialog.h"
#include "ui/tui/cell_grid.h"
#include "ui/tui/cell_layout.h"

#include <optional>
#include <string>
#include <vector>

namespace ui::tui {

// Where the terminal cursor goes and whether it shows (it shows in an edit box).
struct CursorSpot {
    model::Point cell;
    bool visible = false;
};

// The cells of the frame's close box "[x]", relative to the frame's top-left corner.
model::Rect close_box_cells(model::Size outer);

// A frame of outer size at origin with its inside blanked and the caption in the top line; with
// a close box when close_box is set.
void paint_frame(CellGrid& grid, model::Point origin, model::Size outer, const std::string& caption,
                 bool close_box);

// A horizontal separator across a frame at row y, joined to its sides.
void paint_separator(CellGrid& grid, model::Point origin, int width, int y);

// The dialog framed at origin. active: it has the input (focus and Enter target shown).
// underline_shows: the terminal underlines, so empty field cells need no '_'.
// Returns where the cursor belongs when active.
std::optional<CursorSpot> paint_dialog(CellGrid& grid, const model::Dialog& dialog,
                                       const CellLayout& layout, model::Point origin, bool active,
                                       bool underline_shows);

// The minimised dialog: one line at the left of row y, with a close box when it has a system
// menu. Returns the cells it takes.
model::Rect icon_bar_cells(const model::Dialog& dialog, int y, int terminal_width);
// The close box's cells within the bar, relative to the bar.
model::Rect icon_bar_close_box(model::Rect bar);
void paint_icon_bar(CellGrid& grid, const model::Dialog& dialog, model::Rect cells);

// Lines of text at the left of the rows from y on (the message line).
void paint_lines(CellGrid& grid, int y, const std::vector<std::string>& lines, Look look);

// The key hints in one row: as many whole hints as fit the width, two blanks apart.
void paint_key_hints(CellGrid& grid, int y, const std::vector<std::string>& hints);

// The notice that the terminal is too small, in the first form whose lines all fit, so that the
// size needed always shows whole: from "Terminal too small: needs 45x15, has 30x10" down to
// "45x15".
std::vector<std::string> too_small_notice(model::Size needed, model::Size terminal);
void paint_too_small(CellGrid& grid, model::Size needed);

} // namespace ui::tui
