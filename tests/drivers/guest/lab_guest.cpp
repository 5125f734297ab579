// Device discovery, the ports folder, console requests and side descriptors in the guest.
#include "tests/drivers/guest/lab_guest.h"

#include "platform/comm/termios2_speed.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lab {
namespace {

namespace fs = std::filesystem;

// The console's UART is skipped in the sysfs scan, so it is never mapped as the sim 16550 or the
// PCI one.
constexpr const char* k_console_tty = "ttyS0";
// map_guest_devices removes and remakes this folder on each call, then exports it as
// COMLINK_PORTS.
constexpr const char* k_ports_dir = "/tmp/zelt-lab-ports";

// Filled only when map_guest_devices succeeds; until then guest_devices returns empty names.
GuestDevices g_devices;

// Returns an empty string when the file cannot be opened or is empty, and reads at most 127
// characters of the first line.
std::string read_first_line(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return {};
    char line[128] = {};
    if (std::fgets(line, sizeof line, file) == nullptr)
        line[0] = 0;
    std::fclose(file);
    std::string text = line;
    // sysfs attributes end in a newline, so without this "0\n" would never equal "0" in has_uart.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A ttyS with a UART behind it: the kernel also registers empty legacy slots, of type 0
// (unknown) and under the serial8250 platform device.
bool has_uart(const fs::path& tty) {
    std::error_code error;
    // The error_code form returns a failure instead of throwing, so a slot with no device link
    // counts as having no UART.
    fs::path device = fs::read_symlink(tty / "device", error);
    // Both marks of an empty slot are checked: a device link ending in serial8250, or a type that
    // reads "0".
    return !error && device.filename() != "serial8250" && read_first_line(tty / "type") != "0";
}

// Makes "com<number>" in the ports folder point at the device. It returns the error text, or empty
// on success; a name that already exists fails, which is why the folder is emptied first.
std::string map_entry(int com_number, const std::string& target) {
    std::error_code error;
    fs::create_symlink(target, fs::path(k_ports_dir) / ("com" + std::to_string(com_number)), error);
    return error ? "cannot map COM" + std::to_string(com_number) + ": " + error.message()
                 : std::string();
}

} // namespace

std::string map_guest_devices(GuestDevices& devices) {
    // This form of directory_iterator throws if /sys/class/tty cannot be listed.
    for (const auto& entry : fs::directory_iterator("/sys/class/tty")) {
        std::string name = entry.path().filename().string();
        // rfind(prefix, 0) is a prefix test, so names like ttyS1 pass and ttyUSB0 does not.
        if (name.rfind("ttyS", 0) != 0 || name == k_console_tty || !has_uart(entry.path()))
            continue;
        std::error_code error;
        std::string device = fs::read_symlink(entry.path() / "device", error).string();
        // PCI functions are named by their bus address, ISA plug-and-play ones like 00:01.
        bool pci = device.find("0000:") != std::string::npos;
        (pci ? devices.pci_tty : devices.sim_tty) = "/dev/" + name;
    }
    // Checks run ISA, then PCI, then FTDI; the first missing device returns its text and leaves
    // g_devices and COMLINK_PORTS untouched.
    if (devices.sim_tty.empty())
        return "no ISA 16550 besides the console in /sys/class/tty";
    if (devices.pci_tty.empty())
        return "no PCI 16550 in /sys/class/tty";
    // USB enumeration runs on after the modules load.
    if (!poll_until([] { return fs::exists("/dev/ttyUSB0"); }, std::chrono::seconds(30)))
        return "no /dev/ttyUSB0: ftdi_sio found no adapter";
    // The name is fixed to ttyUSB0 even when other USB ttys exist.
    devices.ftdi_tty = "/dev/ttyUSB0";

    devices.ports_dir = k_ports_dir;
    std::error_code error;
    // Errors here are ignored; a folder that could not be made shows up as a failing map_entry
    // below.
    fs::remove_all(k_ports_dir, error);
    fs::create_directories(k_ports_dir, error);
    // The three COM numbers come from the protocol header. The first failing link returns at once,
    // leaving the folder partly filled and COMLINK_PORTS unset.
    for (auto [com, target] :
         {std::pair{k_sim_com, devices.sim_tty}, std::pair{k_pci_com, devices.pci_tty},
          std::pair{k_ftdi_com, devices.ftdi_tty}}) {
        if (std::string failure = map_entry(com, target); !failure.empty())
            return failure;
    }
    // Overwrites any COMLINK_PORTS the environment already had.
    setenv("COMLINK_PORTS", k_ports_dir, 1);
    g_devices = devices;
    return {};
}

const GuestDevices& guest_devices() {
    return g_devices;
}

// The leading newline puts the request on a line of its own even after partial output, and the
// flush lets the host see it at once.
void send_request(std::string_view what) {
    std::printf("\n%.*s%.*s\n", int(k_request_prefix.size()), k_request_prefix.data(),
                int(what.size()), what.data());
    std::fflush(stdout);
}

// Reads standard input a byte at a time and matches whole lines. Both '\n' and '\r' end a line, so
// "\r\n" yields an empty line that is simply cleared. Lines for other requests are dropped.
bool wait_for_ack(std::string_view what, std::chrono::milliseconds deadline) {
    const std::string ack = std::string(k_ack_prefix) + std::string(what);
    const std::string nak = std::string(k_nak_prefix) + std::string(what);
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string line;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The time left is worked out again on every pass, so the poll timeout shrinks toward the
        // deadline.
        if (left.count() <= 0)
            return false;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // A timeout or a poll error goes back to the deadline check rather than returning.
        if (poll(&input, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char c = 0;
        if (read(STDIN_FILENO, &c, 1) != 1)
            continue;
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        if (line == ack)
            return true;
        if (line == nak)
            return false;
        line.clear();
    }
}

bool ask_host(std::string_view what, std::chrono::milliseconds deadline) {
    send_request(what);
    return wait_for_ack(what, deadline);
}

SideDescriptor::SideDescriptor(const std::string& path)
    : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}

SideDescriptor::~SideDescriptor() {
    if (m_fd >= 0)
        close(m_fd);
}

// A failed tcgetattr is not reported; the caller then gets a zeroed termios.
termios SideDescriptor::attributes() const {
    termios attributes{};
    tcgetattr(m_fd, &attributes);
    return attributes;
}

std::pair<unsigned, unsigned> SideDescriptor::speeds() const {
    platform::tty::KernelLine line;
    platform::tty::read_line(m_fd, line);
    // The pair is (output, input), which is the order the tests compare against.
    return {line.output_rate, line.input_rate};
}

bool SideDescriptor::set_modem_bits(int bits, bool on) const {
    // TIOCMBIS sets and TIOCMBIC clears only the bits given; other modem bits keep their state.
    return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

int SideDescriptor::serial_flags() const {
    serial_struct serial{};
    // Drivers without TIOCGSERIAL fail the ioctl and give -1.
    if (ioctl(m_fd, TIOCGSERIAL, &serial) != 0)
        return -1;
    return serial.flags;
}

} // namespace lab
