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
    // The style draws the frame of a default button only round one that leaves room for it,
    // which it does for buttons that may become default; here that is the default one alone,
    // so the others keep their full size, as in the classic dialogs.
    if (isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace ui::qt
