// Dialog units to cells, overlap removal, placement and hit tests.
#include "ui/tui/cell_layout.h"
#include "ui/model/menu.h"
#include "ui/model/window_styles.h"

#include <algorithm>
#include <numeric>

namespace ui::tui {

namespace {

// Columns an icon takes, whatever its template size.
constexpr int icon_glyph_width = 3;

// Single-line controls collapse to one row in natural_cells; multiline edits and other kinds keep
// their mapped height.
bool single_line(const model::Control& c) {
    switch (c.kind) {
    case model::ControlKind::push_button:
    case model::ControlKind::static_text:
    case model::ControlKind::static_icon:
        return true;
    case model::ControlKind::edit:
        return (c.style & model::style::ES_MULTILINE) == 0;
    case model::ControlKind::other:
        return false;
    }
    return false;
}

// Two rectangles touch when they share a row and b starts before a.right() + control_gap (or the
// other way round); b.x == a.right() + control_gap is the first column that does not touch.
bool touches(const model::Rect& a, const model::Rect& b) {
    // Same rows and closer than the gap counts as touching.
    const bool rows = a.y < b.bottom() && b.y < a.bottom();
    const bool columns = a.x < b.right() + control_gap && b.x < a.right() + control_gap;
    return rows && columns;
}

} // namespace

std::string display_text(const model::Control& c) {
    // Only static text honours SS_NOPREFIX; a button always has its '&' marks stripped.
    const bool no_prefix =
        c.kind == model::ControlKind::static_text && (c.style & model::style::SS_NOPREFIX) != 0;
    return no_prefix ? c.text : model::strip_mnemonic(c.text);
}

std::string button_label(const model::Control& c, bool enter_target) {
    const std::string text = display_text(c);
    // Both forms add four columns to the text, so content_width does not depend on which form is
    // shown.
    return enter_target ? "< " + text + " >" : "[ " + text + " ]";
}

int content_width(const model::Control& c) {
    switch (c.kind) {
    case model::ControlKind::push_button:
        return static_cast<int>(button_label(c, false).size());
    case model::ControlKind::static_text:
        return static_cast<int>(display_text(c).size());
    case model::ControlKind::static_icon:
        return icon_glyph_width;
    case model::ControlKind::edit:
        // Room for the text it starts with and the caret after it.
        return c.text.empty() ? 1 : static_cast<int>(c.text.size()) + 1;
    case model::ControlKind::other:
        return 1;
    }
    return 1;
}

model::Rect natural_cells(const model::Control& c) {
    const model::Rect mapped = model::to_pixels(c.rect, cell_base_units);
    model::Rect cells = mapped;
    cells.width = std::max({mapped.width, content_width(c), 1});
    if (single_line(c)) {
        const int centre = c.rect.y + c.rect.height / 2;
        // The centre is in dialog units and each row is 8 of them, rounded down: y 14 with height
        // 12 gives centre 20, row 2; a centre of -1 gives row -1 rather than 0 (clamped below).
        cells.y = centre >= 0 ? centre / 8 : -((7 - centre) / 8);
        cells.height = 1;
    } else {
        cells.height = std::max(mapped.height, 1);
    }
    // A control starting left of or above the client is pulled onto it.
    cells.x = std::max(cells.x, 0);
    cells.y = std::max(cells.y, 0);
    return cells;
}

CellLayout lay_out(const std::vector<model::Control>& controls, model::Size dialog_units) {
    CellLayout layout;
    layout.client = model::to_pixels(dialog_units, cell_base_units);
    layout.controls.resize(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i)
        layout.controls[i] = natural_cells(controls[i]);

    // Sorting indices keeps layout.controls in template order while placement follows reading
    // order; stable_sort keeps template order for controls on the same cell.
    std::vector<std::size_t> order(controls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const model::Rect& ra = layout.controls[a];
        const model::Rect& rb = layout.controls[b];
        return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });

    std::vector<std::size_t> placed;
    for (std::size_t index : order) {
        model::Rect& cells = layout.controls[index];
        // A hidden control keeps its natural cells but is not moved, pushes nothing and does not
        // enlarge the client.
        if (!controls[index].visible())
            continue;
        // Each move goes strictly right, so this ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (std::size_t other : placed) {
                const model::Rect& o = layout.controls[other];
                // Each shift puts the control one gap past the other's right edge; the scan
                // repeats because the new position may touch a control already checked.
                if (touches(cells, o)) {
                    cells.x = o.right() + control_gap;
                    moved = true;
                }
            }
        }
        placed.push_back(index);
        // The +1 leaves a free column right of the rightmost control; no extra row is added below.
        layout.client.width = std::max(layout.client.width, cells.right() + 1);
        layout.client.height = std::max(layout.client.height, cells.bottom());
    }
    return layout;
}

std::optional<model::Point> place_centred(model::Size outer, model::Size terminal,
                                          model::Point offset) {
    if (outer.width > terminal.width || outer.height > terminal.height)
        return std::nullopt;
    // Example: outer 40x10 in an 80x24 terminal gives (20, 7); an offset of (50, 0) makes x 70,
    // which the clamp brings back to 40.
    const int x = (terminal.width - outer.width) / 2 + offset.x;
    const int y = (terminal.height - outer.height) / 2 + offset.y;
    return model::Point{std::clamp(x, 0, terminal.width - outer.width),
                        std::clamp(y, 0, terminal.height - outer.height)};
}

int control_at(const CellLayout& layout, const std::vector<model::Control>& controls,
               model::Point client_cell) {
    // Where cells overlap, the first visible control in template order wins; the loop stops at the
    // shorter of the two vectors.
    for (std::size_t i = 0; i < controls.size() && i < layout.controls.size(); ++i)
        if (controls[i].visible() && layout.controls[i].contains(client_cell))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> wrap_lines(const std::string& text, int width) {
    std::vector<std::string> lines;
    const std::size_t limit = static_cast<std::size_t>(std::max(width, 1));
    std::size_t start = 0;
    // The <= goes on after a final '\n': "a\n" gives "a" and an empty line, and empty text gives
    // one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        while (line.size() > limit) {
            // rfind looks at positions up to limit, so a blank just past the width still breaks:
            // "hello world" at width 5 cuts at 5, the blank is dropped and "world" follows.
            std::size_t cut = line.rfind(' ', limit);
            // A blank at position 0 would give an empty piece, so the cut is made hard at the
            // width.
            if (cut == std::string::npos || cut == 0)
                cut = limit;
            lines.push_back(line.substr(0, cut));
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace ui::tui
