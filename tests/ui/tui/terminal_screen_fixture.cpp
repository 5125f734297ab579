// The fixture of the in-memory screen tests.
#include "tests/ui/tui/terminal_screen_fixture.h"

#include "app/ProbeApp.h"
#include "app/ProbeDlg.h"
#include "app/ZeltGUI_rc.h"
#include "app/resource.h"
#include "ui/res/module.h"
#include "ui/startup/port_report_hook.h"
#include "ui/startup/user_hooks.h"

#include "platform/port_info/open_report.h"

#include <filesystem>

namespace ui::tui::test {

namespace {

// A function-local static, so record_report, handed to the platform as a plain function pointer
// with no state, appends to the same vector reports() reads; it outlives each test and is cleared
// in each fixture constructor.
std::vector<std::string>& recorded_reports() {
    static std::vector<std::string> reports;
    return reports;
}

// Stands in for the platform's report to standard error, which would show the tests' control
// characters raw.
void record_report(const char* line) {
    recorded_reports().emplace_back(line);
}

// Sets keep before ownership moves on, which is how m_terminal gets its value while m_front_end is
// being constructed.
std::unique_ptr<MemoryTerminal> make_terminal(model::Size size, MemoryTerminal*& keep) {
    auto terminal = std::make_unique<MemoryTerminal>(size);
    keep = terminal.get();
    return terminal;
}

} // namespace

std::string shown(const CellGrid& screen) {
    return "\n" + screen.text();
}

const std::vector<std::string>& TerminalScreenTest::reports() {
    return recorded_reports();
}

// Members are built in declaration order: m_ports, m_terminal as nullptr, then m_front_end, whose
// make_terminal call overwrites m_terminal, then m_previous_front_end from install_front_end.
TerminalScreenTest::TerminalScreenTest(model::Size size)
    : m_terminal(nullptr), m_front_end(make_terminal(size, m_terminal)),
      m_previous_front_end(install_front_end(&m_front_end)) {
    // COM5's entry links to a path in the folder that does not exist, so any open of COM5 fails.
    std::filesystem::create_symlink(m_ports.path() + "/absent-device", m_ports.entry(5));
    res::install_module(&ZeltGUIResources());
    install_user_hooks();
    recorded_reports().clear();
    // record_report is set as the open report hook before the port report hook is installed, so it
    // is the predecessor that reports() reflects.
    platform::comm::set_open_report_hook(&record_report);
    install_port_report_hook(IDC_STATUS);
}

// Undoes the constructor's installs in reverse order and puts back the front end that was current
// before.
TerminalScreenTest::~TerminalScreenTest() {
    remove_port_report_hook();
    platform::comm::set_open_report_hook(nullptr);
    remove_user_hooks();
    res::install_module(nullptr);
    install_front_end(m_previous_front_end);
}

void TerminalScreenTest::expect_screen(const std::string& name, const std::string& golden) {
    // name and golden are copied into the check because it runs later, inside DoModal.
    m_terminal->then([name, golden](const CellGrid& screen) {
        EXPECT_EQ(shown(screen), golden) << "screen: " << name;
    });
}

int TerminalScreenTest::run_main_dialog() {
    // The application object the dialog loads its icon through.
    EXPECT_EQ(AfxGetApp(), &theApp);
    CProbeDlg dlg;
    const auto result = static_cast<int>(dlg.DoModal());
    // A dialog that ends before closed input leaves steps unrun, and this check fails.
    EXPECT_TRUE(m_terminal->script_done()) << "the dialog ended before its script";
    return result;
}

} // namespace ui::tui::test
