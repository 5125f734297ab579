// The port diagnostic as a tooltip: a line of up to some 300 characters broken at spaces into
// short lines, paths never broken, shown just below the field it is about.
#pragma once

#include <QString>

class QWidget;

#include <string>
#include <vector>

namespace ui::qt {

// At most this many characters a line, except a word longer than that.
inline constexpr std::size_t k_notice_line_length = 64;

// text broken at spaces into lines of at most width characters (UTF-8 sequences count once);
// a word longer than width gets a line of its own, whole.
std::vector<std::string> wrap_at_spaces(const std::string& text, std::size_t width);

// The lines as rich text that the toolkit shows as they are: no breaking at hyphens or slashes.
QString notice_rich_text(const std::string& text);

// Shows rich_text as the tooltip of field: its top left at the field's bottom left, moved left
// as far as the screen needs, and above the field when there is no room below.
void show_tooltip_below(QWidget& field, const QString& rich_text);

} // namespace ui::qt
