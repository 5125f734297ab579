// A USB gadget of the lab's own in configfs, bound to dummy_hcd's device controller: the guest's
// USB serial drivers see it as a device plugged into the virtual host controller.
#pragma once

#include <string>
#include <vector>

namespace lab {

struct GadgetIdentity {
    unsigned vendor = 0;
    unsigned product = 0;
    unsigned device_release = 0x0100; // bcdDevice
    std::string product_name;
};

class UsbGadget {
public:
    // Mounts configfs once and makes the gadget's folder with one configuration; nothing is
    // bound yet. error() tells what failed.
    explicit UsbGadget(const GadgetIdentity& identity);
    // Unbinds and removes every folder the gadget made.
    ~UsbGadget();
    UsbGadget(const UsbGadget&) = delete;
    UsbGadget& operator=(const UsbGadget&) = delete;

    const std::string& error() const { return m_error; }
    // Adds a function ("acm.lab", "gser.lab", "ffs.chip") to the configuration.
    bool add_function(const std::string& function);
    // Binds the gadget to the device controller (the plug) or unbinds it (the unplug).
    bool bind();
    bool unbind();

private:
    bool write_file(const std::string& relative, const std::string& text);

    std::string m_root;
    std::vector<std::string> m_functions;
    std::string m_error;
    bool m_bound = false;
};

// The device controller dummy_hcd provides, empty when the module is not loaded.
std::string dummy_controller();

} // namespace lab
