// A dialog's push button as the classic dialogs draw it: the button Enter presses wears the
// default frame, a black line round it with the bevel inside.
#pragma once

#include <QPushButton>

namespace ui::qt {

class PushButton final : public QPushButton {
public:
    PushButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui::qt
