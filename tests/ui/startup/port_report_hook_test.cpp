// The port report on its way up: the hook installed before (else standard error) first, then the
// front end's notice about the chosen control, the shown dialog marked for repainting; removing
// the hook gives the one before back.
#include "tests/ui/support/test_dialog_fixture.h"

#include "platform/port_info/open_report.h"
#include "ui/startup/port_report_hook.h"

#include <string>
#include <vector>

namespace ui::test {
namespace {

// A function-local static lets the plain function pointer record reach the list without captured
// state; SetUp clears it for each test.
std::vector<std::string>& platform_reports() {
    static std::vector<std::string> reports;
    return reports;
}

void record(const char* line) {
    platform_reports().emplace_back(line);
}

class PortReportTest : public TestDialogTest {
protected:
    void SetUp() override {
        TestDialogTest::SetUp();
        platform_reports().clear();
        // The platform hook is set before install_port_report_hook, so record is the hook that was
        // installed before and receives each report first.
        platform::comm::set_open_report_hook(&record);
        install_port_report_hook(IDC_NAME);
    }
    void TearDown() override {
        // Removal runs in reverse order of SetUp, and the platform hook is cleared so the next
        // test starts with none.
        remove_port_report_hook();
        platform::comm::set_open_report_hook(nullptr);
    }
};

TEST_F(PortReportTest, EachReportReachesThePlatformAndTheFrontEndUntilTheNext) {
    // update_window clears any pending repaint first, so needs_paint afterwards can only come from
    // the report.
    dialog().update_window();
    ASSERT_FALSE(dialog().needs_paint());

    platform::comm::report_open_outcome("COM5 (/dev/ttyS4): no such device");
    EXPECT_EQ(platform_reports(), std::vector<std::string>{"COM5 (/dev/ttyS4): no such device"});
    EXPECT_EQ(m_session.front_end().notice(), "COM5 (/dev/ttyS4): no such device");
    EXPECT_EQ(m_session.front_end().notice_control(), IDC_NAME);
    EXPECT_TRUE(dialog().needs_paint()) << "the next UpdateWindow shows it";

    // An empty report clears the notice but still reaches the platform hook, giving two recorded
    // lines.
    platform::comm::report_open_outcome("");
    EXPECT_EQ(m_session.front_end().notice(), "");
    EXPECT_EQ(platform_reports().size(), 2u);
}

TEST_F(PortReportTest, RemovingTheHookLeavesThePlatformItsOwnReport) {
    remove_port_report_hook();
    platform::comm::report_open_outcome("COM7 (/dev/ttyS6): busy");
    EXPECT_EQ(platform_reports(), std::vector<std::string>{"COM7 (/dev/ttyS6): busy"});
    EXPECT_EQ(m_session.front_end().notice(), "");
}

TEST_F(PortReportTest, WithNoHookBeforeTheLineGoesToStandardError) {
    remove_port_report_hook();
    // Reinstalling with no platform hook in place makes standard error the earlier receiver; the
    // empty report below writes nothing there.
    platform::comm::set_open_report_hook(nullptr);
    install_port_report_hook(IDC_NAME);
    ::testing::internal::CaptureStderr();
    platform::comm::report_open_outcome("COM9 (/dev/ttyS8): busy");
    EXPECT_EQ(m_session.front_end().notice(), "COM9 (/dev/ttyS8): busy");
    platform::comm::report_open_outcome("");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "COM9 (/dev/ttyS8): busy\n");
    EXPECT_TRUE(platform_reports().empty());
}

} // namespace
} // namespace ui::test
