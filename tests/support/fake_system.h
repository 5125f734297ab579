// A fake tree of /dev, /sys, /etc and /proc for the COM map, the open diagnostic and
// comlink-ports. Device nodes in it are symbolic links to real devices (pty terminal ends,
// /dev/null), so the code under test meets real character devices.
#pragma once

#include "platform/port_info/system_roots.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

class FakeSystem {
public:
    // An empty tree with /etc/passwd and /etc/group holding root and the dialout group.
    FakeSystem();

    const platform::comm::SystemRoots& roots() const { return m_roots; }
    std::filesystem::path root() const { return m_folder.path(); }
    std::string dev(const std::string& name) const { return m_roots.dev + "/" + name; }

    // Writes `text` to a file of the tree (parents made); `relative` as "etc/group".
    void write(const std::string& relative, const std::string& text) const;
    // A symbolic link in the tree; `relative` as "dev/ttyUSB0".
    void link(const std::string& relative, const std::string& target) const;

    // dev/<name> as a link to a real device node.
    void add_node(const std::string& name, const std::string& real_device) const;

    // A 16550-style UART in sysfs: class/tty/<name> with its port type (0: no UART there),
    // its device folder and driver, and sysfs's dev/char entry for `device`.
    void add_uart(const std::string& name, dev_t device, int port_type) const;

    struct Usb {
        std::string driver;  // ftdi_sio, cp210x, ch341, pl2303, cdc_acm
        std::string vendor;  // "0403"
        std::string product; // "6001"
        std::string serial;  // empty: the adapter has none
        std::string manufacturer;
        std::string product_name;
    };
    // A USB serial tty (ttyUSBn or ttyACMn) with its device tree up to the USB device.
    void add_usb_serial(const std::string& name, dev_t device, const Usb& usb) const;

    // sysfs's dev/char/MAJOR:MINOR entry for a device of another class ("mem").
    void add_char_device(dev_t device, const std::string& kernel_name,
                         const std::string& device_class) const;

    // The consoles in class/tty/console/active, e.g. "tty0 ttyS0".
    void set_consoles(const std::string& names) const;

    // proc/<pid> named `name`, with descriptors linked to `paths`.
    void add_process(pid_t pid, const std::string& name,
                     const std::vector<std::string>& paths) const;

private:
    // A link whose target is `target` inside the tree (absolute).
    void link_inside(const std::string& relative, const std::string& target) const;
    void add_tty(const std::string& tty_folder, const std::string& name, dev_t device) const;

    TempFolder m_folder;
    platform::comm::SystemRoots m_roots;
};

// Makes the library use a fake tree for its life; the earlier roots come back afterwards.
class ScopedSystemRoots {
public:
    explicit ScopedSystemRoots(const platform::comm::SystemRoots& roots);
    ~ScopedSystemRoots();
    ScopedSystemRoots(const ScopedSystemRoots&) = delete;
    ScopedSystemRoots& operator=(const ScopedSystemRoots&) = delete;

private:
    platform::comm::SystemRoots m_previous;
};

} // namespace test_support
