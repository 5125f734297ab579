// The fake machine of the comlink-ports tests.
#include "tests/tools/comlink-ports/comlink_ports_fixture.h"

#include "tools/comlink-ports/cli.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tools::ports {
namespace fs = std::filesystem;

Pty::Pty() {
    // O_NONBLOCK on the master end lets tests poll it for bytes without blocking when nothing has
    // been written.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    // grantpt and unlockpt must succeed before the terminal end can be opened; the short circuit
    // means ptsname is reached only with a usable master.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal available");
    // The terminal end's path is what the fake tree's nodes point to and what the tool opens.
    m_path = ::ptsname(m_master);
}

Pty::~Pty() {
    ::close(m_master);
}

dev_t Pty::device() const {
    // If stat fails, info stays zero-initialised, so device() returns 0.
    struct stat info {};
    ::stat(m_path.c_str(), &info);
    return info.st_rdev;
}

ComlinkPortsTest::ComlinkPortsTest()
    : m_environment{ports(), std::nullopt, (m_temp.path() / "home").string()} {
    // The ports folder starts out existing and empty; the map tests rely on it staying empty after
    // a refused command.
    fs::create_directories(ports());
    m_fake.add_uart("ttyS0", m_uart.device(), 4);
    m_fake.add_node("ttyS0", m_uart.path());
    // ttyS1 gets no pty and no node; the list test expects it not to be shown.
    m_fake.add_uart("ttyS1", makedev(4, 65), 0);
    m_fake.set_consoles("tty0 ttyS0");
    m_fake.add_usb_serial("ttyUSB0", m_ftdi.device(),
                          {"ftdi_sio", "0403", "6001", "A1B2C3", "FTDI", "FT232R USB UART"});
    m_fake.add_node("ttyUSB0", m_ftdi.path());
    // The by-id link is relative, resolving from dev/serial/by-id back to the ttyUSB0 node.
    m_fake.link(std::string("dev/serial/by-id/") + k_by_id, "../../ttyUSB0");
    m_fake.add_usb_serial("ttyACM0", m_modem.device(),
                          {"cdc_acm", "2341", "0043", "", "Arduino", "Uno"});
    m_fake.add_node("ttyACM0", m_modem.path());
    // Process 812 holds the modem pty open, so doctor and list report the ACM port as in use by
    // ModemManager.
    m_fake.add_process(k_modem_manager, "ModemManager", {"/dev/null", m_modem.path()});
    m_fake.add_char_device(makedev(1, 3), "null", "mem");
    m_fake.add_node("null", "/dev/null");
}

CommandResult ComlinkPortsTest::run(const std::vector<std::string>& arguments) const {
    std::ostringstream out;
    std::ostringstream err;
    // Output goes to string streams, so the tool runs inside the test process and its text is read
    // back from them.
    ToolContext context{m_fake.roots(), m_environment, m_credentials, out, err};
    CommandResult result;
    result.code = run_comlink_ports(arguments, context);
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::string ComlinkPortsTest::entry(const std::string& folder, int com_number) {
    std::error_code error;
    // read_symlink fails when the entry is missing or is not a link; the error_code turns that
    // into "" instead of an exception.
    fs::path target = fs::read_symlink(folder + "/com" + std::to_string(com_number), error);
    return error ? "" : target.string();
}

void ComlinkPortsTest::map_entry(const std::string& folder, int com_number,
                                 const std::string& target) {
    fs::create_directories(folder);
    // create_symlink throws if the entry already exists, so a test maps each number at most once
    // per folder.
    fs::create_symlink(target, folder + "/com" + std::to_string(com_number));
}

} // namespace tools::ports
