// The main dialog under a real window manager (openbox on Xvfb, see CMakeLists.txt): the hints
// say what a fixed dialog with a system menu allows (move, minimise, close; no resize, no
// maximise), and Minimize from the system menu iconifies the window and Restore brings it back.
// Runs only where ZELT_TEST_WINDOW_MANAGER is set.
#include "tests/ui/qt/desktop_session.h"
#include "tests/support/program_run.h"
#include "tests/ui/qt/scripted_probe_dlg.h"

#include "app/resource.h"
#include "ui/model/messages.h"

#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ui::qt::test {
namespace {

// What xprop prints for the window's properties; empty when it cannot be run.
std::string window_properties(WId id) {
    // Only the three properties named after the id are asked for, and xprop's error output is
    // discarded, so the checks below see nothing but its standard output.
    test_support::Launch xprop;
    xprop.argv = {"xprop",           "-id",     std::to_string(id), "_NET_WM_ALLOWED_ACTIONS",
                  "WM_NORMAL_HINTS", "WM_STATE"};
    xprop.err = test_support::Stream::null();
    return test_support::run(xprop).out;
}

// Plain substring search over xprop's text output.
bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST(WindowManager, AFixedDialogAllowsMoveMinimiseAndCloseOnly) {
    DesktopSession session;
    // Skips unless the variable is set and Qt runs on xcb, since xprop reads properties of an X
    // window.
    if (std::getenv("ZELT_TEST_WINDOW_MANAGER") == nullptr ||
        QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    CScriptedProbeDlg dlg;
    UserScript user;
    WId id = 0;
    user.then("managed",
              [&id] {
                  DialogWindow* window = DesktopSession::active_window();
                  if (window == nullptr || !window->isVisible())
                      return false;
                  id = window->winId();
                  // The window counts as managed once the window manager has published a close
                  // action for it; until then the step returns false.
                  return has(window_properties(id), "_NET_WM_ACTION_CLOSE");
              })
        .then("the allowed actions and the size hints",
              [&id] {
                  const std::string properties = window_properties(id);
                  for (const char* allowed :
                       {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"})
                      EXPECT_TRUE(has(properties, allowed)) << allowed << "\n" << properties;
                  for (const char* refused :
                       {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                        "_NET_WM_ACTION_RESIZE"})
                      EXPECT_FALSE(has(properties, refused)) << refused << "\n" << properties;
                  // Equal minimum and maximum sizes are how a fixed 242 by 172 size appears in
                  // WM_NORMAL_HINTS, matching the refused resize action.
                  EXPECT_TRUE(has(properties, "minimum size: 242 by 172")) << properties;
                  EXPECT_TRUE(has(properties, "maximum size: 242 by 172")) << properties;
                  // Minimize is sent to the dialog model as a system command, not as a Qt window
                  // call, so the dialog's own handling is what gets exercised.
                  DesktopSession::active_window()->dialog().handle_input(
                      model::InputEvent::sys_command(model::msg::SC_MINIMIZE));
                  return true;
              })
        .then("iconified by the window manager",
              [&dlg, &id] {
                  // Both must agree: the dialog reports itself iconic and WM_STATE says Iconic.
                  return dlg.IsIconic() && has(window_properties(id), "window state: Iconic");
              })
        .then("still minimised after the grace period",
              [&dlg, started = std::chrono::steady_clock::time_point{}]() mutable {
                  // started is empty until the step first runs; the step then returns false until
                  // one second has passed, so a window manager that undoes the minimise within
                  // that time fails the check below.
                  if (started == std::chrono::steady_clock::time_point{})
                      started = std::chrono::steady_clock::now();
                  if (std::chrono::steady_clock::now() - started < std::chrono::seconds(1))
                      return false;
                  EXPECT_TRUE(dlg.IsIconic());
                  // Restore reaches the model the same way Minimize did.
                  dlg.GetModel()->handle_input(
                      model::InputEvent::sys_command(model::msg::SC_RESTORE));
                  return true;
              })
        .then("restored", [&dlg, &id] {
            // Waits until both the dialog and WM_STATE report the window normal before ending it
            // with Escape.
            if (dlg.IsIconic() || !has(window_properties(id), "window state: Normal"))
                return false;
            EXPECT_TRUE(DesktopSession::active_window()->isVisible());
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    // Unlike the other scripts, this one gets an explicit 30 seconds, room for the one-second wait
    // and the repeated xprop runs.
    user.start(std::chrono::seconds(30));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
}

} // namespace
} // namespace ui::qt::test
