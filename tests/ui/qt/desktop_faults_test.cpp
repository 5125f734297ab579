// Faults of the desktop front end a user meets: a default button drawn like every other one, and
// a minimise that the window system does not carry out (no window manager that iconifies, as on
// the offscreen platform and a bare X server) leaving a dialog that paints its icon over its
// controls and ignores its buttons. And the port diagnostic as the status field's tooltip.
#include "tests/ui/qt/desktop_session.h"
#include "tests/ui/qt/scripted_probe_dlg.h"

#include "platform/port_info/open_report.h"
#include "app/resource.h"
#include "ui/model/messages.h"
#include "ui/qt/notice_tooltip.h"
#include "ui/startup/port_report_hook.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ui::qt::test {
namespace {

bool main_dialog_shown() {
    const DialogWindow* window = DesktopSession::active_window();
    return window != nullptr && window->isVisible() && window->isActiveWindow() &&
           window->dialog().template_id() == IDD_PROBE_DIALOG;
}

// Whether the button is drawn with the default frame: the classic look draws it as a black line
// round the whole button, where other buttons show their light top-left edge.
bool framed_as_default(int id) {
    QWidget* button = DesktopSession::control(id);
    if (button == nullptr)
        return false;
    const QImage image = button->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    return image.pixel(0, 0) == black && image.pixel(image.width() / 2, 0) == black &&
           image.pixel(0, image.height() / 2) == black;
}

TEST(DesktopDefaultFrame, TheDefaultButtonHasItUnlessAnotherPushButtonHasTheFocus) {
    struct Step {
        const char* name;
        int tabs_before; // Tab presses before looking
        int framed;      // the one push button with the default frame
    };
    const Step steps[] = {
        {"focus on OK at the start", 0, IDOK},
        {"focus on Open Port takes the frame", 1, IDC_OPEN_PORT},
        {"focus in the port field gives it back to OK", 1, IDOK},
        {"focus on Read Binary takes it", 2, IDC_READ_BINARY},
    };
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    user.then("shown", [] { return main_dialog_shown(); });
    for (const Step& step : steps) {
        user.then(step.name, [&step] {
            for (int i = 0; i < step.tabs_before; ++i)
                DesktopSession::press(Qt::Key_Tab);
            return true;
        });
        user.then(std::string(step.name) + ": look", [&step] {
            DesktopSession::active_window()->repaint();
            SCOPED_TRACE(step.name);
            for (int id : {IDOK, IDC_OPEN_PORT, IDC_READ_BINARY, IDC_READ_ASCII})
                EXPECT_EQ(framed_as_default(id), id == step.framed) << "button " << id;
            return true;
        });
    }
    user.then("done", [] {
        DesktopSession::press(Qt::Key_Escape);
        return true;
    });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

TEST(DesktopMinimise, AMinimiseTheWindowSystemDoesNotCarryOutLeavesTheDialogWorking) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    user.then("shown", [] { return main_dialog_shown(); })
        .then("Minimize from the system menu",
              [] {
                  DesktopSession::active_window()->dialog().handle_input(
                      model::InputEvent::sys_command(model::msg::SC_MINIMIZE));
                  return true;
              })
        .then("the window is still on screen, so the dialog is not minimised",
              [&dlg] { return !dlg.IsIconic() && !DesktopSession::active_window()->isMinimized(); })
        .then("its buttons work",
              [] {
                  QTest::mouseClick(DesktopSession::control(IDC_READ_BINARY), Qt::LeftButton);
                  return true;
              })
        .then("the handler ran", [&dlg] {
            if (dlg.m_calls.empty())
                return false;
            EXPECT_EQ(dlg.m_calls.back().button, IDC_READ_BINARY);
            EXPECT_TRUE(dlg.GetModel()->painted_icons().empty()) << "no icon over the controls";
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

TEST(DesktopPortReport, TheReasonAPortDidNotOpenIsTheStatusFieldsTooltip) {
    DesktopSession session;
    install_port_report_hook(IDC_STATUS);
    CScriptedProbeDlg dlg;
    UserScript user;
    auto tooltip = [] { return DesktopSession::control(IDC_STATUS)->toolTip().toStdString(); };
    user.then("shown", [] { return main_dialog_shown(); })
        .then("a failed open",
              [&tooltip] {
                  platform::comm::report_open_outcome("COM5 (/dev/ttyS4): no such device");
                  EXPECT_EQ(tooltip(),
                            notice_rich_text("COM5 (/dev/ttyS4): no such device").toStdString());
                  EXPECT_TRUE(DesktopSession::control(IDC_PORT)->toolTip().isEmpty());
                  return true;
              })
        .then("a good open clears it", [&tooltip] {
            platform::comm::report_open_outcome("");
            EXPECT_EQ(tooltip(), "");
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
    remove_port_report_hook();
}

} // namespace
} // namespace ui::qt::test
