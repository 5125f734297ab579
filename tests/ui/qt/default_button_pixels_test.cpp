// The push buttons of both dialogs measured in the pixels they paint: the default one, framed,
// covers exactly its template rectangle (39 x 23 and 75 x 23 at base units 6 x 13), as the others
// do; at every scale Qt runs the tests with (QT_SCALE_FACTOR), in device pixels.
#include "tests/ui/qt/desktop_session.h"
#include "tests/ui/qt/scripted_probe_dlg.h"

#include "app/resource.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace ui::qt::test {
namespace {

// The dialog's face colour. painted_box treats any other colour as part of the button.
constexpr QRgb k_face = 0xFFC0C0C0;

// The window as painted, in device pixels.
QImage window_image(QWidget& window) {
    // Converting to RGB32 gives every pixel an opaque alpha, so a colour matches k_face only when
    // its RGB does.
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle, in device pixels, that holds every pixel other than the dialog's face
// within the button's rectangle grown by a few pixels; the button's neighbours are farther away.
QRect painted_box(const QImage& image, const QRect& button, qreal ratio) {
    // Growing the rectangle by 3 logical pixels catches a frame painted just outside the button's
    // geometry without reaching the neighbouring controls.
    const QRect around = button.adjusted(-3, -3, 3, 3);
    // Logical pixels become device pixels by flooring the origin and rounding the size up. For
    // example, at ratio 1.5 an x of 7 gives 10 (from 10.5) and a width of 45 gives 68 (from 67.5),
    // so the scan never falls short of the button.
    const QRect device(static_cast<int>(std::floor(around.x() * ratio)),
                       static_cast<int>(std::floor(around.y() * ratio)),
                       static_cast<int>(std::ceil(around.width() * ratio)),
                       static_cast<int>(std::ceil(around.height() * ratio)));
    QRect box;
    // Pixels outside the image are skipped. Forcing alpha on before comparing means only the
    // colour decides whether a pixel is part of the button.
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            if (image.rect().contains(x, y) && (image.pixel(x, y) | 0xFF000000u) != k_face)
                box |= QRect(x, y, 1, 1);
    // If every scanned pixel is face colour, the result is an empty QRect.
    return box;
}

// Whether the outermost ring of box is all black: the default frame.
bool black_ring(const QImage& image, const QRect& box) {
    const QRgb black = qRgb(0, 0, 0);
    // The top and bottom rows are scanned, then the left and right columns. The first pixel that
    // is not black returns false.
    for (int x = box.left(); x <= box.right(); ++x)
        if (image.pixel(x, box.top()) != black || image.pixel(x, box.bottom()) != black)
            return false;
    for (int y = box.top(); y <= box.bottom(); ++y)
        if (image.pixel(box.left(), y) != black || image.pixel(box.right(), y) != black)
            return false;
    return true;
}

// Checks one button. Its default flag must equal framed. Its painted box must lie within one
// device pixel of its geometry times the ratio in x, y, width and height. Its outer ring must be
// black exactly when framed. At base units 6 x 13 and no scaling, the box must have the exact size
// at_6x13.
void expect_painted_over_its_rect(QWidget& window, int id, bool framed, QSize at_6x13) {
    auto* button = qobject_cast<QPushButton*>(DesktopSession::control(id));
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE("button " + std::to_string(id) + (framed ? ", default" : ""));
    EXPECT_EQ(button->isDefault(), framed);
    // Repainting before the grab makes the image show the default and focus state left by the
    // previous key press.
    window.repaint();
    const QImage image = window_image(window);
    const qreal ratio = image.devicePixelRatio();
    const QRect box = painted_box(image, button->geometry(), ratio);
    const QRectF expected(button->x() * ratio, button->y() * ratio, button->width() * ratio,
                          button->height() * ratio);
    EXPECT_LE(std::abs(box.x() - expected.x()), 1.0) << box.x() << " vs " << expected.x();
    EXPECT_LE(std::abs(box.y() - expected.y()), 1.0) << box.y() << " vs " << expected.y();
    EXPECT_LE(std::abs(box.width() - expected.width()), 1.0)
        << box.width() << " vs " << expected.width();
    EXPECT_LE(std::abs(box.height() - expected.height()), 1.0)
        << box.height() << " vs " << expected.height();
    EXPECT_EQ(black_ring(image, box), framed);
    // Every caller passes the window returned by DesktopSession::active_window, which is a
    // DialogWindow.
    const auto* window_of_button = static_cast<DialogWindow*>(&window);
    // The exact sizes hold only for 6 x 13 base units at ratio 1. Under other fonts or scales,
    // only the one-pixel tolerance above applies.
    if (window_of_button->dialog_font().base == model::BaseUnits{6, 13} && ratio == 1.0) {
        EXPECT_EQ(box.size(), at_6x13);
    }
}

TEST(DesktopDefaultButton, IsPaintedOverItsWholeRectWithAndWithoutTheFrame) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    // Each step has a name and a function. The steps that look for a window or menu return false
    // until it appears, and user.finished() and user.stuck_at() report afterwards how far the
    // script got.
    user.then("shown",
              [] {
                  const DialogWindow* window = DesktopSession::active_window();
                  return window != nullptr && window->isVisible() &&
                         window->dialog().template_id() == IDD_PROBE_DIALOG;
              })
        .then("OK is the default",
              [] {
                  QWidget& window = *DesktopSession::active_window();
                  // At the start, focus is on OK, so OK carries the frame and Open Port does not.
                  expect_painted_over_its_rect(window, IDOK, true, {39, 23});
                  expect_painted_over_its_rect(window, IDC_OPEN_PORT, false, {75, 23});
                  // Tab moves focus to Open Port, and the next step expects the frame to move with
                  // it.
                  DesktopSession::press(Qt::Key_Tab);
                  return true;
              })
        .then("Open Port has the focus and the frame",
              [] {
                  QWidget& window = *DesktopSession::active_window();
                  expect_painted_over_its_rect(window, IDOK, false, {39, 23});
                  expect_painted_over_its_rect(window, IDC_OPEN_PORT, true, {75, 23});
                  // Alt+Space opens the system menu. The next step waits until that popup is
                  // visible.
                  DesktopSession::press(Qt::Key_Space, Qt::AltModifier);
                  return true;
              })
        .then("About from the system menu",
              [] {
                  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                  if (menu == nullptr || !menu->isVisible())
                      return false;
                  // The About entry is chosen by its text, and Return activates whichever action
                  // is active.
                  for (QAction* action : menu->actions())
                      if (action->text() == QStringLiteral("&About Zelt GUI..."))
                          menu->setActiveAction(action);
                  QTest::keyClick(menu, Qt::Key_Return);
                  return true;
              })
        .then("the About box's OK",
              [] {
                  // The step waits for the About box to be active and visible. Its OK is checked
                  // at 75 x 23, unlike the main dialog's 39 x 23.
                  DialogWindow* about = DesktopSession::active_window();
                  if (about == nullptr || about->dialog().template_id() != IDD_ABOUTBOX ||
                      !about->isVisible())
                      return false;
                  expect_painted_over_its_rect(*about, IDOK, true, {75, 23});
                  // Escape closes the About box. The "back" step then waits for the main dialog
                  // and cancels it, which is why DoModal returns IDCANCEL.
                  DesktopSession::press(Qt::Key_Escape);
                  return true;
              })
        .then("back", [] {
            const DialogWindow* window = DesktopSession::active_window();
            if (window == nullptr || window->dialog().template_id() != IDD_PROBE_DIALOG)
                return false;
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    // The script is started before DoModal, since DoModal runs the loop in which the steps act.
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

} // namespace
} // namespace ui::qt::test
