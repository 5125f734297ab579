// The system menu on the desktop: Alt+Space and a right-click on the background open it, the
// About entry shows the About box modally, Close ends the dialog. (What Minimize does where no
// window manager iconifies is in desktop_faults_test.cpp.)
#include "tests/ui/qt/desktop_session.h"
#include "tests/ui/qt/scripted_probe_dlg.h"

#include "app/resource.h"
#include "ui/model/messages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace ui::qt::test {
namespace {

// True only once a dialog built from this template is both visible and the active window; script
// steps return it so they report false until that dialog is up or back.
bool dialog_active(int template_id) {
    const DialogWindow* window = DesktopSession::active_window();
    return window != nullptr && window->isVisible() && window->isActiveWindow() &&
           window->dialog().template_id() == template_id;
}

// Only a visible active popup named system-menu counts, so any other popup, or none, gives
// nullptr.
QMenu* open_system_menu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->objectName() == "system-menu" && menu->isVisible() ? menu
                                                                                       : nullptr;
}

// Chooses the entry with this text the way a user does: highlight it, press Enter.
bool choose(const QString& text) {
    // Returns false from the step while no system menu is open.
    QMenu* menu = open_system_menu();
    if (menu == nullptr)
        return false;
    for (QAction* action : menu->actions()) {
        if (action->text() != text)
            continue;
        EXPECT_TRUE(action->isEnabled()) << text.toStdString();
        // Highlighting and then pressing Return goes through the menu's own key handling instead
        // of calling trigger() directly.
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return true;
    }
    // A missing entry fails the test, but the menu is closed and true returned so the step does
    // not stay waiting on an entry that is absent.
    ADD_FAILURE() << "no entry " << text.toStdString();
    menu->close();
    return true;
}

// A point of the main dialog's client area that no control covers.
const QPoint k_background(236, 100);

TEST(SystemMenuOnDesktop, AltSpaceShowsTheEntriesAndAboutOpensTheAboutBoxModally) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    user.then("shown", [] { return dialog_active(102); })
        .then("Alt+Space",
              [] {
                  // The step returns true at once; the following step checks whether the menu
                  // actually opened.
                  DesktopSession::press(Qt::Key_Space, Qt::AltModifier);
                  return true;
              })
        .then("the menu",
              [] {
                  QMenu* menu = open_system_menu();
                  if (menu == nullptr)
                      return false;
                  QStringList entries;
                  // Each entry becomes one word: a separator is "-" and a disabled entry is put in
                  // parentheses, so in the expected string only Restore is disabled.
                  for (const QAction* action : menu->actions())
                      entries << (action->isSeparator() ? QStringLiteral("-")
                                  : action->isEnabled()
                                      ? action->text()
                                      : QStringLiteral("(%1)").arg(action->text()));
                  EXPECT_EQ(entries.join(' ').toStdString(),
                            "(&Restore) &Move Mi&nimize - &Close - &About Zelt GUI...");
                  return true;
              })
        .then("choose About", [] { return choose(QStringLiteral("&About Zelt GUI...")); })
        .then("the About box",
              [] {
                  if (!dialog_active(100))
                      return false;
                  DialogWindow* about = DesktopSession::active_window();
                  EXPECT_EQ(about->windowTitle(), "About Zelt GUI");
                  // ApplicationModal blocks input to the main dialog while the About box is open.
                  EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
                  EXPECT_NE(about->parentWidget(), nullptr); // owned by the main dialog
                  // After Return the next step only passes once the main dialog is the active
                  // window again.
                  DesktopSession::press(Qt::Key_Return);
                  return true;
              })
        .then("back in the main dialog", [] {
            if (!dialog_active(102))
                return false;
            // Escape ends the main dialog, which is why DoModal is expected to give IDCANCEL.
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    // The script is started before DoModal because DoModal does not return until the dialog ends;
    // finished() and stuck_at() afterwards name any step that never passed.
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

TEST(SystemMenuOnDesktop, RightClickOnTheBackgroundOpensItAndCloseEndsTheDialog) {
    DesktopSession session;
    CScriptedProbeDlg dlg;
    UserScript user;
    // Shared by two steps: right-clicks the active dialog at k_background, where no control is.
    auto right_click_background = [] {
        QTest::mouseClick(DesktopSession::active_window(), Qt::RightButton, {}, k_background);
        return true;
    };
    user.then("shown", [] { return dialog_active(102); })
        .then("right-click on a button does nothing",
              [] {
                  // A right-click on a control must leave the system menu closed; only the
                  // background opens it.
                  QTest::mouseClick(DesktopSession::control(IDC_OPEN_PORT), Qt::RightButton);
                  EXPECT_EQ(open_system_menu(), nullptr);
                  return true;
              })
        .then("right-click on the background", right_click_background)
        .then("Escape dismisses the menu",
              [] {
                  QMenu* menu = open_system_menu();
                  if (menu == nullptr)
                      return false;
                  // Escape goes to the menu itself, so only the menu should close; the next step
                  // checks the dialog is still active.
                  QTest::keyClick(menu, Qt::Key_Escape);
                  return true;
              })
        .then("menu gone, dialog open",
              [] { return open_system_menu() == nullptr && dialog_active(102); })
        .then("right-click again", right_click_background)
        .then("choose Close", [] { return choose(QStringLiteral("&Close")); });
    user.start();
    // Choosing Close ends the dialog with the same IDCANCEL that Escape gives.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

} // namespace
} // namespace ui::qt::test
