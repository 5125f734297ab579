// Zelt GUI's main dialog on the terminal front end over a terminal in memory: the resources,
// the front end, the message-box hooks and the port report installed for a test's life, and a
// COM folder whose COM5 names a device that is not there, so no test reaches a real port.
#pragma once

#include "tests/ui/tui/memory_terminal.h"

#include "tests/support/ports_folder.h"
#include "ui/tui/terminal_front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui::tui::test {

// The screen as text with a newline in front, so that a golden raw string can start on its
// own line.
std::string shown(const CellGrid& screen);

class TerminalScreenTest : public ::testing::Test {
protected:
    explicit TerminalScreenTest(model::Size size = {64, 18});
    ~TerminalScreenTest() override;

    // Checks the whole screen when the script gets here.
    void expect_screen(const std::string& name, const std::string& golden);
    // Runs the main dialog until the script is used up; returns what DoModal returned.
    int run_main_dialog();

    MemoryTerminal& terminal() { return *m_terminal; }
    // The open reports the platform made, in order, as they reached the hook's predecessor.
    static const std::vector<std::string>& reports();

private:
    test_support::PortsFolder m_ports;
    MemoryTerminal* m_terminal; // owned by the front end
    TerminalFrontEnd m_front_end;
    FrontEnd* m_previous_front_end;
};

} // namespace ui::tui::test
