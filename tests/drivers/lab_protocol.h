// What the driver lab's host and guest agree on: the console lines that carry requests between
// them, the COM numbers of the guest's devices and what the probes answer.
#pragma once

#include <string_view>

namespace lab {

// Lines on the guest's console (ttyS0), each alone on its line.
inline constexpr std::string_view k_boot_marker = "@@lab up";
// "@@lab request <what>" from the guest; the host does it and types "@@lab ack <what>" back
// on the console's input, or "@@lab nak <what>" when it could not.
inline constexpr std::string_view k_request_prefix = "@@lab request ";
inline constexpr std::string_view k_ack_prefix = "@@lab ack ";
inline constexpr std::string_view k_nak_prefix = "@@lab nak ";
// "@@lab done <exit code of the guest's tests>".
inline constexpr std::string_view k_done_prefix = "@@lab done ";

// What the guest may ask for.
inline constexpr std::string_view k_send_break = "break";   // a break into the PCI 16550
inline constexpr std::string_view k_unplug_ftdi = "unplug"; // device_del of the FTDI adapter
inline constexpr std::string_view k_replug_ftdi = "replug"; // device_add of it again

// COM numbers in the guest's ports folder.
inline constexpr int k_sim_com = 5;  // ISA 16550 wired to zelt-sim on a host pty
inline constexpr int k_pci_com = 6;  // PCI 16550 on a multiplexed socket (breaks)
inline constexpr int k_ftdi_com = 7; // emulated FTDI adapter on ftdi_sio

// zelt-sim and the probe behind the FTDI adapter both read this temperature and text.
inline constexpr double k_probe_celsius = 25.0;
inline constexpr double k_probe_fahrenheit = 77.0;
inline constexpr std::string_view k_probe_ascii = "+25.0C";

} // namespace lab
