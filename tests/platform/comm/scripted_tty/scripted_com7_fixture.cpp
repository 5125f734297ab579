// The scripted COM7 fixture.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include "tests/support/open_com.h"
#include "platform/port_info/open_report.h"

#include <filesystem>

namespace scripted {

ScriptedPortTest::ScriptedPortTest() {
    // Links the COM7 entry to k_device, which does not exist on disk; m_tty answers at the entry
    // path, so the target's name shows only in the open's line.
    std::filesystem::create_symlink(k_device, m_folder.entry(k_com));
    platform::comm::set_open_report_hook([](const char*) {});
}

ScriptedPortTest::~ScriptedPortTest() {
    platform::comm::set_open_report_hook(nullptr);
}

HANDLE ScriptedPortTest::open_port() {
    return test_support::open_com(k_com);
}

HANDLE ScriptedPortTest::open_clean() {
    HANDLE handle = open_port();
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << platform::comm::last_open_failure();
    // Cleared so that a test's log holds only the calls it makes after the open.
    m_tty.clear_log();
    return handle;
}

} // namespace scripted
