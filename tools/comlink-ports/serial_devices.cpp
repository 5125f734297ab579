// Serial devices from sysfs: the driver that serves each, its UART type or USB identity, and
// its /dev/serial/by-id names.
#include "tools/comlink-ports/serial_devices.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace tools::ports {
namespace fs = std::filesystem;

namespace {

// One row of k_driver_labels; string_view lets the table stay constexpr.
struct DriverLabel {
    std::string_view driver;
    std::string_view label;
};

// Drivers by the names the kernel gives them, and what users call what they drive.
constexpr std::array k_driver_labels{
    DriverLabel{"ftdi_sio", "FTDI USB adapter"},
    DriverLabel{"cp210x", "CP210x USB adapter"},
    DriverLabel{"ch341", "CH341 USB adapter"},
    DriverLabel{"ch341-uart", "CH341 USB adapter"},
    DriverLabel{"pl2303", "PL2303 USB adapter"},
    DriverLabel{"cdc_acm", "CDC-ACM modem"},
    DriverLabel{"usbserial_generic", "USB serial adapter"},
    DriverLabel{"uart-pl011", "PL011 UART"},
};

// The 8250 family's port types (the tty's "type" attribute).
constexpr std::array<std::string_view, 5> k_uart_types{"", "8250 UART", "16450 UART", "16550 UART",
                                                       "16550A UART"};

// Drivers of the serial core's own devices between a UART's tty and its hardware.
bool is_serial_core_driver(std::string_view driver) {
    // The upward walk passes over these, since the driver wanted is the one above them.
    return driver == "port" || driver == "ctrl";
}

bool is_8250_driver(std::string_view driver) {
    // Any of these names makes label_of use the UART type table.
    return driver == "serial8250" || driver == "serial" || driver == "8250_pnp" ||
           driver.starts_with("8250") || driver == "serial8250_pci";
}

// Only the first line is read; a file that cannot be opened yields an empty string because getline
// fails on that stream.
std::string read_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A sysfs device folder's driver is the last component of its driver link; no link gives an empty
// name.
std::string driver_of(const fs::path& folder) {
    std::error_code error;
    fs::path driver = fs::read_symlink(folder / "driver", error);
    return error ? std::string() : driver.filename().string();
}

// The driver nearest above the tty's device, past the serial core's port and controller.
std::string find_driver(const fs::path& device, const fs::path& sys_root) {
    fs::path folder = device;
    // At most 8 levels up, stopping at the sysfs root or when the path has nothing left above its
    // root.
    for (int depth = 0; depth < 8 && folder != sys_root && folder.has_relative_path(); ++depth) {
        std::string driver = driver_of(folder);
        // The first driver that is not the serial core's port or controller wins, so a tty whose
        // own folder has no driver reaches the driver of a folder above it.
        if (!driver.empty() && !is_serial_core_driver(driver))
            return driver;
        folder = folder.parent_path();
    }
    return {};
}

// The nearest folder above the device that carries a USB vendor id.
void fill_usb_identity(const fs::path& device, const fs::path& sys_root, SerialDevice& serial) {
    std::error_code error;
    fs::path folder = device;
    for (int depth = 0; depth < 8 && folder != sys_root && folder.has_relative_path(); ++depth) {
        // The first folder up that has idVendor is taken as the USB device, and all five
        // attributes come from it; a missing one stays empty.
        if (fs::exists(folder / "idVendor", error)) {
            serial.usb_vendor = read_line(folder / "idVendor");
            serial.usb_product = read_line(folder / "idProduct");
            serial.manufacturer = read_line(folder / "manufacturer");
            serial.product = read_line(folder / "product");
            serial.serial_number = read_line(folder / "serial");
            return;
        }
        folder = folder.parent_path();
    }
}

// Label order: a driver in the table, then the UART type for an 8250 driver or any ttyS, then a
// generic USB or serial text naming the driver.
std::string label_of(const SerialDevice& device, const std::string& port_type) {
    for (const DriverLabel& row : k_driver_labels) {
        if (row.driver == device.driver)
            return std::string(row.label);
    }
    if (is_8250_driver(device.driver) || device.name.starts_with("ttyS")) {
        // strtoul gives 0 for text that is not a number, which falls back to plain UART; "4" picks
        // "16550A UART", while "5" or more is past the table and also gives "UART".
        std::size_t type = port_type.empty() ? 0 : std::strtoul(port_type.c_str(), nullptr, 10);
        if (type > 0 && type < k_uart_types.size())
            return std::string(k_uart_types[type]);
        return "UART";
    }
    if (!device.usb_vendor.empty())
        return "USB serial device (driver " + device.driver + ")";
    return device.driver.empty() ? "serial device" : "serial device (driver " + device.driver + ")";
}

} // namespace

std::vector<SerialDevice> find_serial_devices(const platform::comm::SystemRoots& roots) {
    std::vector<SerialDevice> devices;
    std::error_code error;
    // weakly_canonical puts the root in the same resolved form as the canonical device paths, so
    // the upward walks can stop on it.
    const fs::path sys_root = fs::weakly_canonical(roots.sys, error);
    for (const fs::directory_entry& item :
         fs::directory_iterator(fs::path(roots.sys) / "class/tty", error)) {
        // Each class/tty entry's device link resolves to its real sysfs folder, where both upward
        // walks start.
        fs::path device = fs::canonical(item.path() / "device", error);
        if (error) {
            error.clear();
            continue; // virtual terminals, ptys and the console have no device
        }
        std::string name = item.path().filename().string();
        std::string port_type = read_line(item.path() / "type");
        // The kernel lists a ttyS for every possible port; type 0 means no UART answers there.
        if (name.starts_with("ttyS") && (port_type.empty() || port_type == "0"))
            continue;
        SerialDevice serial;
        serial.name = name;
        // The node path is built from the dev root and the name; it is not checked here.
        serial.node = roots.dev + "/" + name;
        serial.driver = find_driver(device, sys_root);
        fill_usb_identity(device, sys_root, serial);
        serial.label = label_of(serial, port_type);
        devices.push_back(serial);
    }
    // Sorted by plain string order, so the listing is stable and ttyS10 comes before ttyS2.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.name < b.name; });

    std::vector<fs::path> links;
    for (const fs::directory_entry& link :
         fs::directory_iterator(fs::path(roots.dev) / "serial/by-id", error))
        links.push_back(link.path());
    std::sort(links.begin(), links.end());
    // Each link is resolved once and compared with every device, so one device can collect several
    // links; a link whose target is gone is skipped.
    for (const fs::path& link : links) {
        fs::path target = fs::canonical(link, error);
        if (error) {
            error.clear();
            continue;
        }
        for (SerialDevice& serial : devices) {
            // A node that fails to resolve gives an empty path, which no resolved link equals.
            if (fs::canonical(serial.node, error) == target)
                serial.by_id.push_back(link.string());
            error.clear();
        }
    }
    return devices;
}

// The pointer points into `devices` and is valid only while that vector lives unchanged; the first
// exact name match is returned.
const SerialDevice* find_by_name(const std::vector<SerialDevice>& devices,
                                 const std::string& name) {
    for (const SerialDevice& device : devices) {
        if (device.name == name)
            return &device;
    }
    return nullptr;
}

// Gives vendor:product, then the serial number, then manufacturer and product in parentheses;
// either of those two may be empty without leaving a stray space.
std::string usb_identity(const SerialDevice& device) {
    if (device.usb_vendor.empty())
        return {};
    std::string text = device.usb_vendor + ":" + device.usb_product;
    if (!device.serial_number.empty())
        text += " serial " + device.serial_number;
    std::string maker = device.manufacturer;
    if (!device.product.empty())
        maker += (maker.empty() ? "" : " ") + device.product;
    if (!maker.empty())
        text += " (" + maker + ")";
    return text;
}

} // namespace tools::ports
