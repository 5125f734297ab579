// Printing the udev rule for a device: its USB identity, or its kernel name for a UART.
#include "tools/comlink-ports/udev_rule_command.h"

#include "tools/comlink-ports/device_facts.h"
#include "tools/comlink-ports/map_command.h"
#include "tools/comlink-ports/serial_devices.h"
#include "platform/port_info/printable.h"

namespace tools::ports {

using platform::comm::printable;

// Each character outside the listed set becomes ?, which udev matches as any single character, so
// a quote or backslash cannot end the quoted value and the pattern still matches the original
// text: A"B becomes A?B.
std::string udev_pattern(const std::string& value) {
    std::string pattern;
    for (char c : value) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == ':' || c == ' ' || c == '/' ||
                     c == '+' || c == '@';
        pattern += plain ? c : '?';
    }
    return pattern;
}

// The same number, path and device checks as map_command, without the suggestion; then the device
// must be one that find_serial_devices lists under its kernel name.
int udev_rule_command(const ToolContext& context, const std::string& number_text,
                      const std::string& device) {
    int com_number = parse_number_argument(context, number_text);
    if (com_number == 0)
        return k_exit_usage;
    if (!device.starts_with('/')) {
        context.err << "comlink-ports: give the device's whole path, not " << printable(device)
                    << "\n";
        return k_exit_refused;
    }
    DeviceFacts facts = inspect_device(device, context.roots);
    if (!facts.problem.empty()) {
        context.err << "comlink-ports: " << printable(device) << ": " << facts.problem << "\n";
        return k_exit_refused;
    }
    std::vector<SerialDevice> devices = find_serial_devices(context.roots);
    // find_serial_devices leaves out ttys without a device folder, so a pseudo-terminal is not
    // found here.
    const SerialDevice* serial = find_by_name(devices, facts.kernel_name);
    if (serial == nullptr) {
        context.err << "comlink-ports: " << printable(device)
                    << " is no serial device the kernel lists (a pseudo-terminal has no stable "
                       "identity to match)\n";
        return k_exit_refused;
    }

    std::string number = std::to_string(com_number);
    std::string link = "comlink-com" + number;
    std::string match;
    context.out << "# COM" << number << ": " << printable(serial->label);
    // A USB device is matched on vendor and product ids, plus its serial number when there is one;
    // any other device is matched on its kernel name, which holds only while the kernel keeps that
    // name.
    if (!serial->usb_vendor.empty()) {
        context.out << " " << printable(usb_identity(*serial));
        match = "ATTRS{idVendor}==\"" + udev_pattern(serial->usb_vendor) +
                "\", ATTRS{idProduct}==\"" + udev_pattern(serial->usb_product) + "\"";
        if (!serial->serial_number.empty())
            match += ", ATTRS{serial}==\"" + udev_pattern(serial->serial_number) + "\"";
    } else {
        match = "KERNEL==\"" + udev_pattern(serial->name) + "\"";
    }
    context.out << ", now " << printable(serial->node) << "\n";
    if (!serial->usb_vendor.empty() && serial->serial_number.empty()) {
        context.out << "# This adapter has no serial number: the rule matches every adapter of "
                       "this model.\n";
    }
    // The rule adds the link comlink-com<number>, and the suggested map command names that link,
    // so the entry points at a name the rule keeps stable.
    context.out << "# Save as /etc/udev/rules.d/70-comlink-com" << number << ".rules, then run:\n"
                << "#   sudo udevadm control --reload-rules && sudo udevadm trigger\n"
                << "#   comlink-ports map " << number << " /dev/" << link << "\n"
                << "SUBSYSTEM==\"tty\", " << match << ", SYMLINK+=\"" << link
                << "\", GROUP=\"dialout\", MODE=\"0660\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n";
    return k_exit_done;
}

} // namespace tools::ports
