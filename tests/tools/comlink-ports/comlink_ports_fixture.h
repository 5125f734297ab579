// A machine for comlink-ports tests: a console UART, a UART slot with no chip, an FTDI adapter
// with a by-id name, an Arduino-like ACM modem that ModemManager holds, and /dev/null. Each
// tty node is a real pty, which sysfs of the fake tree knows by its device number.
#pragma once

#include "tools/comlink-ports/tool_context.h"
#include "tests/support/fake_system.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tools::ports {

// A pty pair whose terminal end stands for a device.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& path() const { return m_path; }
    int master() const { return m_master; }
    dev_t device() const;

private:
    int m_master = -1;
    std::string m_path;
};

struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

class ComlinkPortsTest : public ::testing::Test {
protected:
    static constexpr pid_t k_modem_manager = 812;
    static constexpr const char* k_by_id = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";

    ComlinkPortsTest();

    // Runs comlink-ports in this process with `arguments`, as root unless told otherwise.
    CommandResult run(const std::vector<std::string>& arguments) const;

    std::string dev(const std::string& name) const { return m_fake.dev(name); }
    std::string ports() const { return (m_temp.path() / "ports").string(); }
    std::string user() const { return (m_temp.path() / "home/.config/comlink/ports").string(); }
    std::string system() const { return m_fake.roots().etc + "/comlink/ports"; }
    std::string by_id() const { return dev("serial/by-id/") + k_by_id; }
    // The entry's target, or "" when there is no link.
    static std::string entry(const std::string& folder, int com_number);
    static void map_entry(const std::string& folder, int com_number, const std::string& target);

    test_support::TempFolder m_temp;
    test_support::FakeSystem m_fake;
    Pty m_uart;
    Pty m_ftdi;
    Pty m_modem;
    platform::comm::MapEnvironment m_environment;
    platform::comm::Credentials m_credentials; // root
};

} // namespace tools::ports
