// The scenario of one fault case and its checks.
#include "tests/faults/fault_case.h"

#include "app/ProbeApp.h"
#include "probe/ProbeConversation.h"
#include "app/ProbeDlg.h"
#include "app/ZeltGUI_rc.h"
#include "tests/support/mapped_pty.h"
#include "tests/support/process_usage.h"
#include "platform/port_info/open_report.h"
#include "tests/support/scaled_clock.h"
#include "tests/faults/scripted_probe.h"
#include "tests/support/headless/session.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <thread>

namespace faults {
namespace {

// The conversation's pauses run ten times faster than real time; the probe answers at once.
constexpr unsigned k_time_scale = 10;
constexpr auto k_phase_limit = std::chrono::seconds(5);

bool one_of(const std::string& text, std::initializer_list<const char*> allowed) {
    for (const char* candidate : allowed) {
        if (text == candidate)
            return true;
    }
    return false;
}

std::string shown(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return "\"" + out + "\"";
}

void quiet(const char*) {}

class Scenario {
public:
    Scenario() {
        faults::watch_this_thread(m_pty.slave_path().c_str());
        m_clock.set_before_sleep([this] { catch_up(); });
        platform::comm::set_open_report_hook(quiet);
        m_dialog.Create(CProbeDlg::IDD);
        m_driver.emplace(*m_dialog.GetModel());
    }
    ~Scenario() { DeleteSerialObjects(); }

    // Runs one user action; false (with the failure noted) when it took too long.
    bool phase(const char* name, const std::function<void()>& action) {
        auto start = std::chrono::steady_clock::now();
        action();
        if (std::chrono::steady_clock::now() - start > k_phase_limit) {
            fail(std::string(name) + " took over 5 s");
            return false;
        }
        return true;
    }
    // Before each sleep of the conversation: the probe has answered every command written, and
    // a fresh reply has reached the port's end of the pty (the kernel moves it there on its own
    // time, which a loaded machine can stretch beyond a sped-up wait).
    void catch_up() {
        // A command byte can be lost on the way (an output purge empties the far end's buffer
        // of the pty too): the probe never hears it, and waiting for it again would stall every
        // later sleep, so it is written off.
        if (!m_probe.catch_up(faults::bytes_written() - m_bytes_lost))
            m_bytes_lost = faults::bytes_written() - m_probe.answered();
        if (m_probe.replied() == m_replied_seen)
            return;
        m_replied_seen = m_probe.replied();
        pollfd visible{m_pty.slave(), POLLIN, 0};
        faults::unfaulted_poll(&visible, 1, 1000);
    }
    void click(int id) { m_driver->click(id); }
    std::string probe_counts() const {
        return "probe answered " + std::to_string(m_probe.answered()) + " of " +
               std::to_string(faults::bytes_written()) + " bytes written, " +
               std::to_string(m_bytes_lost) + " written off";
    }
    // Lets the probe answer what the faulted phase sent, then empties the line from the test's
    // own end of the pty: a pty can hold such late replies back until the next write, where a
    // real line would have delivered them long before the next Open Port.
    void quiet_line() {
        catch_up();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::tcflush(m_pty.slave(), TCIFLUSH);
    }
    std::string text(int id) const { return m_driver->text(id); }
    void fail(const std::string& failure) {
        if (m_failure.empty())
            m_failure = failure;
    }
    const std::string& failure() const { return m_failure; }

private:
    CWinApp* m_app = &theApp; // the dialog loads its icon through the application
    test_support::MappedPty m_pty{5};
    ScriptedProbe m_probe{m_pty.master()};
    test_support::ScaledClock m_clock{k_time_scale};
    platform::ScopedClock m_scoped_clock{m_clock};
    ui::headless::Session m_session{&ZeltGUIResources()};
    CProbeDlg m_dialog;
    std::optional<ui::headless::DialogDriver> m_driver;
    std::string m_failure;
    std::size_t m_replied_seen = 0;
    std::size_t m_bytes_lost = 0;
};

void check_field(Scenario& scenario, const char* what, const std::string& text,
                 std::initializer_list<const char*> allowed) {
    if (!one_of(text, allowed))
        scenario.fail(std::string(what) + " showed " + shown(text));
}

} // namespace

CaseResult run_case(const Plan& plan) {
    CaseResult result;
    Scenario scenario;
    const int descriptors_before = test_support::open_descriptor_count();

    arm(plan);
    if (scenario.phase("Open Port", [&] { scenario.click(IDC_OPEN_PORT); }))
        check_field(
            scenario, "Open Port", scenario.text(IDC_STATUS),
            {"Korvex-Zelt Ready", "no Korvex-Zelt", "COM5:No Port", "Error setting Baud Rate."});
    if (scenario.phase("Read Binary", [&] { scenario.click(IDC_READ_BINARY); }))
        check_field(scenario, "Read Binary", scenario.text(IDC_BINARY),
                    {k_binary_shown, "No reply", "Device gone", "No port open"});
    if (scenario.phase("Read ASCII", [&] { scenario.click(IDC_READ_ASCII); }))
        check_field(scenario, "Read ASCII", scenario.text(IDC_ASCII),
                    {k_ascii_shown, "No reply", "Device gone", "No port open"});
    scenario.phase("teardown", [] { DeleteSerialObjects(); });
    disarm();
    result.counts = counts();
    result.injected = injected();
    scenario.quiet_line();

    const DWORD dropped_before = DialogConversation().GetBytesDropped();
    if (scenario.phase("recovery Open Port", [&] { scenario.click(IDC_OPEN_PORT); }) &&
        scenario.text(IDC_STATUS) != "Korvex-Zelt Ready")
        scenario.fail("recovery Open Port showed " + shown(scenario.text(IDC_STATUS)) + " (" +
                      std::to_string(DialogConversation().GetBytesDropped() - dropped_before) +
                      " stale bytes dropped; " + scenario.probe_counts() + ")");
    if (scenario.phase("recovery Read Binary", [&] { scenario.click(IDC_READ_BINARY); }) &&
        scenario.text(IDC_BINARY) != k_binary_shown)
        scenario.fail("recovery Read Binary showed " + shown(scenario.text(IDC_BINARY)));
    DeleteSerialObjects();

    if (int after = test_support::open_descriptor_count(); after != descriptors_before)
        scenario.fail("descriptors " + std::to_string(descriptors_before) + " before, " +
                      std::to_string(after) + " after");
    result.failure = scenario.failure();
    return result;
}

} // namespace faults
