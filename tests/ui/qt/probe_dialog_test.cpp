// The main dialog on the desktop: layout in pixels, start state, tab order, Enter and Escape,
// typing and clicking, and the integer prompt.
#include "tests/ui/qt/desktop_session.h"
#include "tests/ui/qt/scripted_probe_dlg.h"

#include "app/resource.h"
#include "ui/model/modal_loop.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace ui::qt::test {
namespace {

// Returns the text of an edit box or push button by control id. It gives an empty string for any
// other widget, or when no control has that id.
QString text_of(int id) {
    QWidget* widget = DesktopSession::control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    return {};
}

// True once the active dialog window is visible, active and built from template 102.
bool main_dialog_shown() {
    const DialogWindow* window = DesktopSession::active_window();
    return window != nullptr && window->isVisible() && window->isActiveWindow() &&
           window->dialog().template_id() == 102;
}

// Walks the window's control widgets by index until one is null, treating index i as control i in
// the model's list. It returns 0 when there is no dialog or no focused control.
int focused_control_id() {
    const DialogWindow* window = DesktopSession::active_window();
    for (std::size_t i = 0; window != nullptr; ++i) {
        QWidget* widget = window->control_widget(i);
        if (widget == nullptr)
            break;
        if (widget->hasFocus())
            return window->dialog().controls()[i].id;
    }
    return 0;
}

// Pixel rectangles of the main dialog's controls for base units 6 x 13, template order.
struct PixelRow {
    const char* control;
    QRect pixels;
};
// Row i belongs to control i of the template, so the layout test can index this table in parallel
// with dialog.controls().
constexpr PixelRow k_pixels_6x13[] = {
    {"OK", {164, 11, 39, 23}},           {"Select and Open Port", {125, 67, 107, 13}},
    {"Open Port", {47, 62, 75, 23}},     {"port edit", {11, 62, 32, 23}},
    {"Port #", {12, 44, 36, 13}},        {"status edit", {54, 11, 101, 23}},
    {"Status:", {14, 13, 36, 13}},       {"Read Binary", {11, 104, 75, 23}},
    {"binary edit", {93, 104, 131, 23}}, {"Read ASCII", {11, 140, 75, 23}},
    {"ascii edit", {93, 140, 132, 23}},
};

TEST(ProbeDialogOnDesktop, StartsWithTheTemplateLayoutAndInitialTexts) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    user.then("look at the dialog", [] {
        if (!main_dialog_shown())
            return false;
        DialogWindow* window = DesktopSession::active_window();
        const model::Dialog& dialog = window->dialog();
        const model::BaseUnits base = window->dialog_font().base;
        // The raster face or, on a scaled screen, the substitute laid out as that face.
        EXPECT_EQ(base, (model::BaseUnits{6, 13}));
        // 242 x 172 comes from mul_div(161, 6, 4) = 241.5 and mul_div(106, 13, 8) = 172.25, which
        // become 242 and 172, as the check below states for any base units.
        EXPECT_EQ(window->size(), QSize(242, 172));
        // On a scaled screen every side grows by the scale, in device pixels.
        const QImage painted = window->grab().toImage();
        const qreal ratio = painted.devicePixelRatio();
        EXPECT_LE(std::abs(painted.width() - 242 * ratio), 1.0) << painted.width();
        EXPECT_LE(std::abs(painted.height() - 172 * ratio), 1.0) << painted.height();
        // The status text shows from its start, where it is cut.
        auto* status = qobject_cast<QLineEdit*>(DesktopSession::control(IDC_STATUS));
        // A cursor at position 0 whose rectangle starts within 4 pixels of the left edge means the
        // start of the text is what shows.
        EXPECT_EQ(status->cursorPosition(), 0);
        EXPECT_LE(status->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 4);
        EXPECT_EQ(window->size(),
                  QSize(model::mul_div(161, base.x, 4), model::mul_div(106, base.y, 8)));
        // Each control's dialog-unit rectangle scales by base.x / 4 across and base.y / 8 down.
        // Only at 6 x 13 are the fixed pixel rows checked as well.
        for (std::size_t i = 0; i < dialog.controls().size(); ++i) {
            const model::Rect& r = dialog.controls()[i].rect;
            const QRect expected(model::mul_div(r.x, base.x, 4), model::mul_div(r.y, base.y, 8),
                                 model::mul_div(r.width, base.x, 4),
                                 model::mul_div(r.height, base.y, 8));
            SCOPED_TRACE(k_pixels_6x13[i].control);
            EXPECT_EQ(window->control_widget(i)->geometry(), expected);
            if (base == model::BaseUnits{6, 13}) {
                EXPECT_EQ(window->control_widget(i)->geometry(), k_pixels_6x13[i].pixels);
            }
        }
        EXPECT_EQ(window->windowTitle(), "Zelt GUI");
        EXPECT_FALSE(window->windowIcon().isNull());
        EXPECT_EQ(text_of(IDC_PORT), "5");
        EXPECT_EQ(text_of(IDC_STATUS), "Enter a port number");
        EXPECT_EQ(text_of(IDC_BINARY), "");
        EXPECT_EQ(text_of(IDC_ASCII), "");
        // Focus starts on OK, which is also the default button.
        EXPECT_EQ(focused_control_id(), IDOK);
        EXPECT_TRUE(static_cast<QPushButton*>(DesktopSession::control(IDOK))->isDefault());

        QDir().mkpath(QStringLiteral(ZELT_SCREENSHOT_DIR));
        // The name carries the scale, so runs at different scales keep separate images.
        const QString shot = ratio == 1.0
                                 ? QStringLiteral("zelt-gui-start.png")
                                 : QStringLiteral("zelt-gui-start-scale-%1.png").arg(ratio);
        EXPECT_TRUE(window->grab().save(QStringLiteral(ZELT_SCREENSHOT_DIR "/") + shot));
        DesktopSession::press(Qt::Key_Escape);
        return true;
    });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

TEST(ProbeDialogOnDesktop, TabWalksTheTemplateOrderAndShiftTabWalksBack) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    user.then("shown", [] { return main_dialog_shown(); });
    // Builds a step that waits until the control's widget has focus, then checks that the model's
    // focus id agrees.
    auto focus_on = [](int id) {
        return [id] {
            if (focused_control_id() != id)
                return false;
            EXPECT_EQ(DesktopSession::active_window()->dialog().focus_id(), id);
            return true;
        };
    };
    // Starting from OK, eight Tabs visit every control in template order and end back on OK.
    // Shift+Tab from there lands on the last edit box.
    const int order[] = {IDC_OPEN_PORT, IDC_PORT,       IDC_STATUS, IDC_READ_BINARY,
                         IDC_BINARY,    IDC_READ_ASCII, IDC_ASCII,  IDOK};
    for (int id : order) {
        // Each press is its own step followed by a waiting step, so focus has moved before the
        // next Tab is sent.
        user.then("press Tab",
                  [] {
                      DesktopSession::press(Qt::Key_Tab);
                      return true;
                  })
            .then("focus on control " + std::to_string(id), focus_on(id));
    }
    user.then("press Shift+Tab",
              [] {
                  DesktopSession::press(Qt::Key_Backtab, Qt::ShiftModifier);
                  return true;
              })
        .then("focus back on the last edit box", focus_on(IDC_ASCII))
        .then("escape", [] {
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

// In each case, focus_before_key is where the tabs must leave focus, result is what DoModal
// returns, and handlers lists the buttons whose handlers ran, in order.
struct KeyCase {
    const char* name;
    int tabs; // Tab presses before the key, from the OK button
    int focus_before_key;
    int key;
    int result;
    std::vector<int> handlers;
};

TEST(ProbeDialogOnDesktop, EnterPressesTheFocusedOrDefaultButtonAndEscapeCancels) {
    // Tabs count from OK: one reaches Open Port and two reach the port field. Enter on Open Port
    // runs its handler and keeps the dialog open, so Escape then ends it with IDCANCEL.
    const KeyCase cases[] = {
        {"Enter on OK ends with IDOK", 0, IDOK, Qt::Key_Return, IDOK, {}},
        {"Enter in the port field presses OK", 2, IDC_PORT, Qt::Key_Enter, IDOK, {}},
        {"Escape ends with IDCANCEL", 0, IDOK, Qt::Key_Escape, IDCANCEL, {}},
        {"Enter on Open Port presses it, not OK",
         1,
         IDC_OPEN_PORT,
         Qt::Key_Return,
         IDCANCEL,
         {IDC_OPEN_PORT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopSession session;
        CScriptedProbeDlg dlg;
        UserScript user;
        user.then("shown", [] { return main_dialog_shown(); })
            .then("tabs",
                  [&c] {
                      for (int i = 0; i < c.tabs; ++i)
                          DesktopSession::press(Qt::Key_Tab);
                      return true;
                  })
            .then("focus in place, key",
                  [&c] {
                      if (focused_control_id() != c.focus_before_key)
                          return false;
                      // The default frame follows a focused push button.
                      const auto* button =
                          qobject_cast<QPushButton*>(DesktopSession::control(c.focus_before_key));
                      const auto* ok = qobject_cast<QPushButton*>(DesktopSession::control(IDOK));
                      // OK stays the default while focus is on a control that is not a push button
                      // (qobject_cast gives null) or on OK itself. A focused Open Port takes the
                      // default frame away from OK.
                      EXPECT_EQ(ok->isDefault(), button == nullptr || button == ok);
                      DesktopSession::press(c.key);
                      return true;
                  })
            .then("after the handler, escape", [&dlg, &c] {
                if (c.handlers.empty())
                    return true;
                if (dlg.m_calls.empty())
                    return false;
                DesktopSession::press(Qt::Key_Escape);
                return true;
            });
        user.start();
        EXPECT_EQ(dlg.DoModal(), c.result);
        // The buttons of the recorded calls, in order, must match the case's list.
        std::vector<int> handlers;
        for (const auto& call : dlg.m_calls)
            handlers.push_back(call.button);
        EXPECT_EQ(handlers, c.handlers);
    }
}

TEST(ProbeDialogOnDesktop, TypedTextReachesTheMembersBeforeTheHandlerRuns) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    // Clicks the field, selects all with Ctrl+A and then types, so the typed text replaces
    // whatever was there.
    auto type_into = [](int id, const char* text) {
        QWidget* edit = DesktopSession::control(id);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    user.then("shown", [] { return main_dialog_shown(); })
        .then("type a port",
              [&] {
                  type_into(IDC_PORT, "12");
                  return true;
              })
        .then("click Read Binary",
              [] {
                  QTest::mouseClick(DesktopSession::control(IDC_READ_BINARY), Qt::LeftButton);
                  return true;
              })
        .then("type a status",
              [&] {
                  // Waits until the Read Binary call is recorded, so the status is typed after it
                  // and only the second call can see the new status.
                  if (dlg.m_calls.size() != 1)
                      return false;
                  type_into(IDC_STATUS, "typed by hand");
                  return true;
              })
        .then("click Read ASCII",
              [] {
                  QTest::mouseClick(DesktopSession::control(IDC_READ_ASCII), Qt::LeftButton);
                  return true;
              })
        .then("click OK", [&] {
            if (dlg.m_calls.size() != 2)
                return false;
            QTest::mouseClick(DesktopSession::control(IDOK), Qt::LeftButton);
            return true;
        });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
    // The calls record what the members held when each handler ran: port 12 in the first and the
    // hand-typed status in the second. After OK, m_nPort keeps 12.
    ASSERT_EQ(dlg.m_calls.size(), 2u);
    EXPECT_EQ(dlg.m_calls[0].button, IDC_READ_BINARY);
    EXPECT_EQ(dlg.m_calls[0].port, 12);
    EXPECT_EQ(dlg.m_calls[1].button, IDC_READ_ASCII);
    EXPECT_EQ(dlg.m_calls[1].status, "typed by hand");
    EXPECT_EQ(dlg.m_nPort, 12);
}

TEST(ProbeDialogOnDesktop, LettersInThePortFieldShowTheIntegerPromptAndKeepTheDialog) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    // Set by the prompt step, which captures it by reference.
    QMessageBox* box = nullptr;
    user.then("shown", [] { return main_dialog_shown(); })
        .then("type letters and press Enter",
              [] {
                  QWidget* edit = DesktopSession::control(IDC_PORT);
                  QTest::mouseClick(edit, Qt::LeftButton);
                  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                  QTest::keyClicks(edit, QStringLiteral("abc"));
                  QTest::keyClick(edit, Qt::Key_Return);
                  return true;
              })
        .then("the prompt",
              [&box] {
                  // The prompt is the active modal QMessageBox; the step retries until that box is
                  // visible.
                  box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                  if (box == nullptr || !box->isVisible())
                      return false;
                  EXPECT_EQ(box->windowTitle(), "Zelt GUI");
                  EXPECT_EQ(box->text(), "Please enter an integer.");
                  EXPECT_EQ(box->buttons().size(), 1);
                  EXPECT_EQ(box->button(QMessageBox::Ok) != nullptr, true);
                  EXPECT_EQ(box->icon(), QMessageBox::Warning);
                  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                  return true;
              })
        .then("dismissed, dialog still open", [] {
            // Waits until the prompt is gone and the main dialog is active again; the letters must
            // still be in the field.
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr ||
                !main_dialog_shown())
                return false;
            EXPECT_EQ(text_of(IDC_PORT), "abc");
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
    // 5 is the starting port, so the letters never reached the member; Escape ends the dialog with
    // IDCANCEL.
    EXPECT_EQ(dlg.m_nPort, 5);
}

} // namespace
} // namespace ui::qt::test
