// The guest side of the driver lab: the devices the guest's kernel found, the COM folder that
// maps them, requests to the host over the console, and a second descriptor on a device for
// reading back what the driver holds.
#pragma once

#include "tests/drivers/lab_protocol.h"

#include <chrono>
#include <string>
#include <string_view>
#include <termios.h>
#include <thread>

namespace lab {

struct GuestDevices {
    std::string sim_tty;  // ISA 16550 wired to zelt-sim
    std::string pci_tty;  // PCI 16550 on the host's socket
    std::string ftdi_tty; // the FTDI adapter's name when the lab starts
    std::string ports_dir;
};

// Finds the two 16550s in sysfs and the FTDI adapter, writes com5, com6 and com7 into a fresh
// ports folder and points COMLINK_PORTS at it. Returns an error text, empty on success.
std::string map_guest_devices(GuestDevices& devices);
// The devices found at start.
const GuestDevices& guest_devices();

// Prints "@@lab request <what>" on the console; the host answers on the console's input.
void send_request(std::string_view what);
// True once "@@lab ack <what>" came; false for "@@lab nak <what>" or when the deadline passed.
bool wait_for_ack(std::string_view what, std::chrono::milliseconds deadline);
// send_request, then wait_for_ack.
bool ask_host(std::string_view what, std::chrono::milliseconds deadline);

// A descriptor of the lab's own on a device a port holds: root passes the port's exclusive
// mode, so the lab reads the driver's termios, speeds, modem bits and serial flags beside it.
class SideDescriptor {
public:
    explicit SideDescriptor(const std::string& path);
    ~SideDescriptor();
    SideDescriptor(const SideDescriptor&) = delete;
    SideDescriptor& operator=(const SideDescriptor&) = delete;

    bool is_open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    termios attributes() const;
    // Output and input speed in bits per second, as the driver settled them.
    std::pair<unsigned, unsigned> speeds() const;
    // TIOCMBIS / TIOCMBIC of TIOCM_* bits; true on success.
    bool set_modem_bits(int bits, bool on) const;
    // The serial_struct flags (ASYNC_*), or -1 when the driver has none.
    int serial_flags() const;

private:
    int m_fd = -1;
};

// Polls `condition` every millisecond until it holds or `deadline` passes.
template <typename Condition>
bool poll_until(Condition condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace lab
