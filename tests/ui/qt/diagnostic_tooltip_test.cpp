// The port diagnostic as the status field's tooltip, as a user meets it: the reason a real open
// gave, shown just below the field, broken at spaces only, every path whole. Each case
// leaves a screenshot of the dialog with its tooltip; the lines are checked as text.
#include "tests/ui/qt/desktop_session.h"
#include "tests/ui/qt/scripted_probe_dlg.h"

#include "tests/support/device_holder.h"
#include "app/ProbeDlg.h"
#include "tests/support/mapped_pty.h"
#include "tests/support/ports_folder.h"
#include "app/resource.h"
#include "ui/qt/notice_tooltip.h"
#include "ui/startup/port_report_hook.h"

#include "platform/port_info/open_report.h"
#include "platform/win32/windows.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ui::qt::test {
namespace {

namespace fs = std::filesystem;

// Holds one wrap_at_spaces case: the text, the width, the lines expected back, and the name used
// for the generated test.
struct WrapCase {
    const char* name;
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
};

class WrapAtSpacesTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapAtSpacesTest, BreaksAtSpacesOnly) {
    EXPECT_EQ(wrap_at_spaces(GetParam().text, GetParam().width), GetParam().lines);
}

// At width 7, "abc def" fits exactly, so the width is inclusive. "abc defg" is 8 long and breaks
// at its one space. A word longer than the width, like the path, stands whole on its own line.
// Hyphens and slashes never break a line. The multi-byte case is longer than 6 in bytes yet is
// expected on one line. Empty text gives no lines.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrapAtSpacesTest,
    ::testing::Values(
        WrapCase{"fits", "in use by PID 7 (minicom)", 40, {"in use by PID 7 (minicom)"}},
        WrapCase{"at_the_width", "abc def", 7, {"abc def"}},
        WrapCase{"one_past_the_width", "abc defg", 7, {"abc", "defg"}},
        WrapCase{"long_path_on_its_own_line",
                 "COM5 (/dev/serial/by-id/usb-FTDI_FT232R-if00-port0): gone",
                 20,
                 {"COM5", "(/dev/serial/by-id/usb-FTDI_FT232R-if00-port0):", "gone"}},
        WrapCase{"hyphens_and_slashes_kept", "a-b-c/d-e f", 5, {"a-b-c/d-e", "f"}},
        WrapCase{"characters_not_bytes",
                 "\xc2\xb0\xc2\xb0\xc2\xb0 ab",
                 6,
                 {"\xc2\xb0\xc2\xb0\xc2\xb0 ab"}},
        WrapCase{"empty", "", 10, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// True only once the active dialog window is visible and active and was built from the probe
// dialog template. Steps wait on this before they touch any control.
bool main_dialog_shown() {
    const DialogWindow* window = DesktopSession::active_window();
    return window != nullptr && window->isVisible() && window->isActiveWindow() &&
           window->dialog().template_id() == IDD_PROBE_DIALOG;
}

// Qt shows a tooltip in a top-level widget of its internal class QTipLabel, which derives from
// QLabel. The first visible one found is returned.
QLabel* shown_tooltip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return static_cast<QLabel*>(widget);
    return nullptr;
}

// The dialog and the tooltip where the screen shows them, on the dialog's face colour.
QImage screenshot(QWidget& window, QWidget& tooltip) {
    // Both rectangles are in global screen coordinates. Their union, plus an 8-pixel margin on
    // every side, sets the image size, and each grab is drawn at its offset from the union's
    // top-left corner. For example, a dialog at (100,100) and a tip at (100,130), with the area
    // starting at (92,92), are drawn at (8,8) and (8,38).
    const QRect dialog_area(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect tip_area = tooltip.frameGeometry();
    const QRect area = (dialog_area | tip_area).adjusted(-8, -8, 8, 8);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(QColor(0x3A, 0x6E, 0xA5));
    QPainter painter(&image);
    painter.drawPixmap(dialog_area.topLeft() - area.topLeft(), window.grab());
    painter.drawPixmap(tip_area.topLeft() - area.topLeft(), tooltip.grab());
    return image;
}

// Each case builds entry 5 in the ports folder in its own way and returns the path that the reason
// must show whole.
struct TooltipCase {
    const char* name;
    std::string (*make_entry)(
        const test_support::PortsFolder& ports); // returns a path to keep whole
};

// An absolute by-id path for which the expected reason reads "which does not exist (unplugged".
const char* const k_by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

const TooltipCase k_tooltip_cases[] = {
    {"missing-entry",
     [](const test_support::PortsFolder& ports) {
         // The link points into the ports folder at a name that nothing creates, so the link
         // dangles.
         const std::string target = ports.path() + "/unplugged-adapter";
         fs::create_symlink(target, ports.entry(5));
         return target;
     }},
    {"not-a-tty",
     [](const test_support::PortsFolder& ports) {
         // A plain file behind the link: it exists but is not a terminal device.
         const std::string target = ports.path() + "/notes.txt";
         std::ofstream(target) << "not a port\n";
         fs::create_symlink(target, ports.entry(5));
         return target;
     }},
    {"unplugged-by-id",
     [](const test_support::PortsFolder& ports) {
         // The link's target is the absolute by-id path itself, which is also returned as the path
         // to find whole.
         fs::create_symlink(k_by_id, ports.entry(5));
         return std::string(k_by_id);
     }},
};

// Opens COM5 as Open Port does, hovers the status field, and checks the tooltip; `expect` is in
// the reason, `path` in it whole.
void expect_tooltip(const char* name, const std::string& expect, const std::string& path) {
    // The hook is installed on the status field for this case only and is removed after DoModal
    // returns. The steps run from the script's timer inside DoModal, so user.start must be called
    // before it.
    DesktopSession session;
    install_port_report_hook(IDC_STATUS);
    CScriptedProbeDlg dlg;
    UserScript user;
    user.then("shown", [] { return main_dialog_shown(); })
        .then("a failed open",
              [] {
                  // Opening COM5 is expected to fail. The step returns true even if the open
                  // worked, after closing the handle, so the script moves on while the failed
                  // expectation reports what happened.
                  HANDLE handle =
                      CreateFileA("\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
                  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
                  if (handle != INVALID_HANDLE_VALUE)
                      CloseHandle(handle);
                  return true;
              })
        .then("the pointer rests on the status field",
              [] {
                  QWidget* field = DesktopSession::control(IDC_STATUS);
                  const QPoint pointer = field->rect().center();
                  // A ToolTip help event at the field's centre, carrying its global position, acts
                  // as the pointer resting there. It is sent directly, so no real mouse move or
                  // hover delay is involved.
                  QHelpEvent hover(QEvent::ToolTip, pointer, field->mapToGlobal(pointer));
                  QApplication::sendEvent(field, &hover);
                  return true;
              })
        .then("the tooltip", [&] {
            QLabel* tip = shown_tooltip();
            if (tip == nullptr)
                return false;
            // The tooltip text must equal the rich-text form of the recorded reason. At least one
            // wrapped line must hold the whole path.
            const std::string reason = platform::comm::last_open_failure();
            EXPECT_NE(reason.find(expect), std::string::npos) << reason;
            EXPECT_NE(reason.find(path), std::string::npos) << reason;
            EXPECT_EQ(tip->text(), notice_rich_text(reason));
            const std::vector<std::string> lines = wrap_at_spaces(reason, k_notice_line_length);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&path](const std::string& line) {
                return line.find(path) != std::string::npos;
            })) << "the path is broken across lines";
            // Shown as those lines, no more: the toolkit broke none of them again.
            const int line_height = tip->fontMetrics().lineSpacing();
            // Allows one extra line of slack plus 8 pixels. For example, 3 lines at 15 pixels each
            // permit a tooltip at most 68 pixels high.
            EXPECT_LE(tip->height(), static_cast<int>(lines.size() + 1) * line_height + 8)
                << lines.size() << " lines";
            // Just below the field, from its left edge or as near as the screen allows.
            QWidget* field = DesktopSession::control(IDC_STATUS);
            // This is the field's rectangle in global coordinates. QRect::bottom is top + height -
            // 1, so bottom + 3 places the tip 2 pixels below the field's last row.
            const QRect place = field->rect().translated(field->mapToGlobal(QPoint(0, 0)));
            const QRect screen = tip->screen()->availableGeometry();
            const QRect at = tip->frameGeometry();
            EXPECT_EQ(at.top(), place.bottom() + 3);
            // The left edge is clamped to the screen. On a screen whose right edge is 1919, a tip
            // 400 wide under a field at 1700 starts at min(1700, 1520) = 1520. The max with
            // screen.left pins a tip wider than the screen to the screen's left edge.
            EXPECT_EQ(at.left(), std::max(screen.left(),
                                          std::min(place.left(), screen.right() + 1 - at.width())));
            // Only a tip no wider than the screen can lie wholly inside it, so the check is
            // limited to that case.
            if (at.width() <= screen.width()) {
                EXPECT_TRUE(screen.contains(at))
                    << at.left() << "," << at.top() << " " << at.width();
            }

            // mkpath creates the folder and any missing parents; each case saves one image named
            // after itself.
            QDir().mkpath(QStringLiteral(ZELT_SCREENSHOT_DIR));
            EXPECT_TRUE(screenshot(*DesktopSession::active_window(), *tip)
                            .save(QStringLiteral(ZELT_SCREENSHOT_DIR "/tooltip-%1.png").arg(name)));
            // Escape ends DoModal with IDCANCEL, which the caller checks.
            DesktopSession::press(Qt::Key_Escape);
            return true;
        });
    user.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished()) << user.stuck_at();
    // The hook is removed and an empty outcome reported before the next case builds its own
    // session.
    remove_port_report_hook();
    platform::comm::report_open_outcome("");
}

TEST(DesktopTooltip, ShowsTheReasonByTheFieldWithEveryPathWhole) {
    // Runs parallel to k_tooltip_cases: entry i is the phrase that case i's reason must contain.
    const char* const expected[] = {"which does not exist", "not a terminal device",
                                    "which does not exist (unplugged"};
    for (std::size_t i = 0; i < std::size(k_tooltip_cases); ++i) {
        SCOPED_TRACE(k_tooltip_cases[i].name);
        // Declared inside the loop, so each case gets its own folder in which to make entry 5.
        test_support::PortsFolder ports;
        const std::string path = k_tooltip_cases[i].make_entry(ports);
        expect_tooltip(k_tooltip_cases[i].name, expected[i], path);
    }
}

TEST(DesktopTooltip, AHeldPortNamesTheOtherProcessOnly) {
    // COM5 is mapped onto a pseudo-terminal whose slave end another process holds. The reason must
    // name that holder's PID and the slave path.
    test_support::MappedPty pty(5);
    test_support::DeviceHolder holder(pty.slave_path());
    ASSERT_TRUE(holder.holding());
    expect_tooltip("held-port", "in use by PID " + std::to_string(holder.pid()) + " (",
                   pty.slave_path());
    const std::string reason = platform::comm::last_open_failure();
    // Neither this process's own PID nor the words "this program" may appear; only the other
    // process is named.
    EXPECT_EQ(reason.find("PID " + std::to_string(getpid())), std::string::npos) << reason;
    EXPECT_EQ(reason.find("this program"), std::string::npos) << reason;
}

// The program's own dialog: a number outside the range makes no port, and the line beside the
// dialog says which ports Zelt GUI opens.
TEST(DesktopTooltip, APortOutsideTheRangeSaysWhichPortsOpen) {
    // 0 and 17 lie on either side of the port range. The expected status and line are built from
    // the typed text, for example "COM17:No Port".
    for (const char* typed : {"0", "17"}) {
        SCOPED_TRACE(typed);
        const std::string status = std::string("COM") + typed + ":No Port";
        const std::string line = std::string("COM") + typed + ": Zelt GUI opens COM1 to COM16";
        DesktopSession session;
        install_port_report_hook(IDC_STATUS);
        CProbeDlg dlg;
        UserScript user;
        // Looks the control up afresh on each call through the active dialog, so it always reaches
        // the window currently showing.
        auto status_field = [] {
            return qobject_cast<QLineEdit*>(DesktopSession::control(IDC_STATUS));
        };
        user.then("shown", [] { return main_dialog_shown(); })
            .then("type the port and press Open Port",
                  [typed] {
                      auto* port = qobject_cast<QLineEdit*>(DesktopSession::control(IDC_PORT));
                      port->setFocus();
                      // Selecting all first makes the typed digits replace the starting text
                      // instead of being added to it.
                      port->selectAll();
                      QTest::keyClicks(port, typed);
                      QTest::mouseClick(DesktopSession::control(IDC_OPEN_PORT), Qt::LeftButton);
                      return true;
                  })
            .then("the status and the tooltip",
                  [&] {
                      // Waits until the handler has written the status. The tooltip property is
                      // checked before a hover event makes it show.
                      if (status_field()->text().toStdString() != status)
                          return false;
                      EXPECT_EQ(platform::comm::last_open_failure(), line);
                      EXPECT_EQ(status_field()->toolTip(), notice_rich_text(line));
                      const QPoint pointer = status_field()->rect().center();
                      QHelpEvent hover(QEvent::ToolTip, pointer,
                                       status_field()->mapToGlobal(pointer));
                      QApplication::sendEvent(status_field(), &hover);
                      return true;
                  })
            .then("shown below the field", [&] {
                QLabel* tip = shown_tooltip();
                if (tip == nullptr)
                    return false;
                QWidget* field = status_field();
                // mapToGlobal(0, height) is the first row below the field, so adding 2 gives the
                // same 2-pixel gap as bottom() + 3 in the other test.
                EXPECT_EQ(tip->frameGeometry().top(),
                          field->mapToGlobal(QPoint(0, field->height())).y() + 2);
                QDir().mkpath(QStringLiteral(ZELT_SCREENSHOT_DIR));
                EXPECT_TRUE(screenshot(*DesktopSession::active_window(), *tip)
                                .save(QStringLiteral(ZELT_SCREENSHOT_DIR "/tooltip-range-%1.png")
                                          .arg(QString::fromLatin1(typed))));
                DesktopSession::press(Qt::Key_Escape);
                return true;
            });
        user.start();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.finished()) << user.stuck_at();
        remove_port_report_hook();
        platform::comm::report_open_outcome("");
    }
}

} // namespace
} // namespace ui::qt::test
