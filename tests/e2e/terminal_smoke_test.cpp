// Zelt GUI in the terminal, run from a shell in a tmux pane against zelt-sim: Open Port, Read
// Binary and Read ASCII by keys, read back from the screen, then Escape gives the shell its
// terminal back.
#include "tests/support/ports_folder.h"
#include "tests/e2e/support/sim_process.h"
#include "tests/support/tmux_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace e2e {
namespace {

TEST(TerminalSmoke, OpenPortAndBothReadingsByKeys) {
    if (!test_support::tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    if (!ZELT_TERMINAL_FRONT_END)
        GTEST_SKIP() << "the terminal front end is not built";

    test_support::PortsFolder folder;
    SimProcess sim(folder.path(), 5, {"--temp", "25", "--ascii", "+25.0C"});
    ASSERT_TRUE(sim.wait_ready());

    test_support::TmuxPane pane(100, 30);
    ASSERT_TRUE(pane.started()) << pane.screen_text();
    pane.type("COMLINK_PORTS=" + test_support::shell_quoted(folder.path()) +
              " COMLINK_UI=terminal TERM=screen " + test_support::shell_quoted(ZELT_GUI_PROGRAM) +
              "; echo zelt-exit:$?");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("Enter a port number")) << pane.screen_text();
    EXPECT_TRUE(pane.wait_for_text("Tab/Shift+Tab move")) << pane.screen_text();

    // Focus starts on OK; the tab order runs Open Port, the port field, the status field,
    // Read Binary, its field, Read ASCII.
    pane.send_keys({"Tab", "Space"});
    EXPECT_TRUE(pane.wait_for_text("Korvex-Zelt Ready")) << pane.screen_text();
    pane.send_keys({"Tab", "Tab", "Tab", "Space"});
    EXPECT_TRUE(pane.wait_for_text("77.0")) << pane.screen_text();
    pane.send_keys({"Tab", "Tab", "Space"});
    EXPECT_TRUE(pane.wait_for_text("+25.0C")) << pane.screen_text();

    pane.send_keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("zelt-exit:0")) << pane.screen_text();
    EXPECT_EQ(pane.pane_format("#{alternate_on}"), "0");
}

// The library prints nothing; the dialog program prints why the port did not open on standard
// error, as well as beside the dialog.
TEST(TerminalSmoke, APortThatDoesNotOpenIsExplainedOnStandardError) {
    if (!test_support::tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    if (!ZELT_TERMINAL_FRONT_END)
        GTEST_SKIP() << "the terminal front end is not built";

    test_support::PortsFolder folder;
    const std::string missing = folder.path() + "/ttyUSB-gone";
    ASSERT_EQ(symlink(missing.c_str(), (folder.path() + "/com5").c_str()), 0);
    const std::string errors = folder.path() + "/stderr.txt";

    test_support::TmuxPane pane(100, 30);
    ASSERT_TRUE(pane.started()) << pane.screen_text();
    pane.type("COMLINK_PORTS=" + test_support::shell_quoted(folder.path()) +
              " COMLINK_UI=terminal TERM=screen " + test_support::shell_quoted(ZELT_GUI_PROGRAM) +
              " 2>" + test_support::shell_quoted(errors) + "; echo zelt-exit:$?");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("Tab/Shift+Tab move")) << pane.screen_text();
    pane.send_keys({"Tab", "Space"});
    EXPECT_TRUE(pane.wait_for_text("No Port")) << pane.screen_text();
    pane.send_keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("zelt-exit:0")) << pane.screen_text();

    std::ifstream file(errors);
    const std::string printed((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(printed.rfind("COM5 (", 0), 0u) << printed;
    EXPECT_NE(printed.find("ttyUSB-gone"), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

} // namespace
} // namespace e2e
