// The serial devices of this machine as sysfs and /dev/serial/by-id show them, each with a name
// users understand ("FTDI USB adapter", "16550A UART").
#pragma once

#include "platform/port_info/system_roots.h"

#include <string>
#include <vector>

namespace tools::ports {

struct SerialDevice {
    std::string name;  // the kernel's name: ttyUSB0
    std::string node;  // <dev>/ttyUSB0
    std::string label; // FTDI USB adapter, 16550A UART, CDC-ACM modem, ...
    std::string driver;
    std::string usb_vendor; // idVendor, empty for a device not on USB
    std::string usb_product;
    std::string serial_number;
    std::string manufacturer;
    std::string product;
    std::vector<std::string> by_id; // <dev>/serial/by-id links that name this device
};

// Every tty in <sys>/class/tty that sits on hardware, by name; a ttyS with no UART behind it
// (port type 0) is left out. The `roots` let tests point at a fake tree.
std::vector<SerialDevice> find_serial_devices(const platform::comm::SystemRoots& roots);

// The device of that kernel name, when find_serial_devices lists it.
const SerialDevice* find_by_name(const std::vector<SerialDevice>& devices, const std::string& name);

// "0403:6001 serial A1B2C3 (FTDI FT232R USB UART)" for a USB device; empty otherwise.
std::string usb_identity(const SerialDevice& device);

} // namespace tools::ports
