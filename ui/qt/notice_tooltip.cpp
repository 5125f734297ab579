// Breaking the notice into lines, and placing its tooltip.
#include "ui/qt/notice_tooltip.h"

#include <QApplication>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace ui::qt {

namespace {

// Counts UTF-8 characters by skipping continuation bytes: "né" is 3 bytes but counts as 2.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0u) != 0x80u)
            ++count;
    return count;
}

} // namespace

std::vector<std::string> wrap_at_spaces(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t line_length = 0;
    std::size_t start = 0;
    // Using <= means the text after the last space is handled once more, after which start moves
    // past the end. An empty text yields no lines.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::size_t word_length = characters(word);
        // A line breaks when the next word would not fit. At width 10, "aaa bbbb cccc" gives "aaa
        // bbbb" (8), because adding cccc makes 8+1+4 = 13. A word longer than the width stays
        // whole on its own line.
        if (!line.empty() && line_length + 1 + word_length > width) {
            lines.push_back(line);
            line.clear();
            line_length = 0;
        }
        if (!line.empty()) {
            line += ' ';
            ++line_length;
        }
        line += word;
        line_length += word_length;
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

QString notice_rich_text(const std::string& text) {
    // pre stops the toolkit from rewrapping. Lines are joined with <br> and each one is
    // HTML-escaped.
    QString html = QStringLiteral("<p style=\"white-space:pre\">");
    bool first = true;
    for (const std::string& line : wrap_at_spaces(text, k_notice_line_length)) {
        if (!first)
            html += QStringLiteral("<br>");
        first = false;
        html += QString::fromStdString(line).toHtmlEscaped();
    }
    html += QStringLiteral("</p>");
    return html;
}

void show_tooltip_below(QWidget& field, const QString& rich_text) {
    // The rectangle ties the tooltip to the field, so it hides once the pointer leaves it.
    QToolTip::showText(field.mapToGlobal(QPoint(0, field.height())), rich_text, &field,
                       field.rect());
    // The toolkit puts a tooltip by the pointer and, when it is wider than the room to the
    // pointer's right, at the screen's left edge; this one belongs under its field.
    QWidget* tip = nullptr;
    // The tooltip window is found by its class name; when several are visible, the last one found
    // is moved.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    const QScreen* screen = field.screen();
    if (tip == nullptr || screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect place = field.rect().translated(field.mapToGlobal(QPoint(0, 0)));
    const QSize size = tip->frameGeometry().size();
    QPoint at(place.left(), place.bottom() + 3);
    // Clamped so the tip stays inside the screen's available width.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    // When the tip does not fit below, it goes 2 pixels above the field, but never above the top
    // of the screen.
    if (at.y() + size.height() > area.bottom() + 1)
        at.setY(std::max(area.top(), place.top() - 2 - size.height()));
    tip->move(at);
}

} // namespace ui::qt
