// Painting the default frame.
#include "ui/qt/push_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace ui::qt {

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void PushButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (!isDefault()) {
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // The bevel one pixel in from each side, as the style draws a button that may become
    // default; the frame round it is drawn here, over the whole button, since the style's own
    // outline stops a pixel short on the right and the bottom.
    option.features |= QStyleOptionButton::AutoDefaultButton;
    option.features &= ~QStyleOptionButton::DefaultButton;
    painter.drawControl(QStyle::CE_PushButton, option);
    const QColor frame = palette().color(QPalette::Shadow);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, 1, frame);
    painter.fillRect(0, h - 1, w, 1, frame);
    painter.fillRect(0, 0, 1, h, frame);
    painter.fillRect(w - 1, 0, 1, h, frame);
}

} // namespace ui::qt
