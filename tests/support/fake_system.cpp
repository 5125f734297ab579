// Building fake system trees.
#include "tests/support/fake_system.h"

#include <fstream>
#include <stdexcept>
#include <sys/sysmacros.h>

namespace test_support {
namespace fs = std::filesystem;

namespace {

// Formats a device number as sysfs names it, "MAJOR:MINOR": major 4 and minor 64 give "4:64". The
// same text names dev/char entries and fills a tty's dev file.
std::string numbers(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

} // namespace

// m_folder is built before this body runs, so its path exists here; m_roots holds the four
// absolute subfolder paths that ScopedSystemRoots hands to the library.
FakeSystem::FakeSystem() : m_folder("zelt-fake-system") {
    fs::path base = m_folder.path();
    m_roots = {(base / "dev").string(), (base / "sys").string(), (base / "etc").string(),
               (base / "proc").string()};
    // Readable by everyone, as the real tree is, so that a test may look at it as another user.
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // These folders exist even before any device is added; every other folder is made on demand by
    // write and link.
    for (const char* folder : {"dev", "sys/class/tty", "sys/dev/char", "etc", "proc"})
        fs::create_directories(base / folder);
    // root is uid 0 and gid 0; dialout is gid 20 with no members listed.
    write("etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
    write("etc/group", "root:x:0:\ndialout:x:20:\n");
}

// Parents are made first, and trunc replaces any earlier content. A file that failed to open
// leaves the stream failed, so one check covers both a failed open and a failed write.
void FakeSystem::write(const std::string& relative, const std::string& text) const {
    fs::path path = m_folder.path() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::trunc);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// create_symlink fails on an existing path, so any earlier entry is removed first; this lets a
// test point a name somewhere else. The target is stored as given and need not exist.
void FakeSystem::link(const std::string& relative, const std::string& target) const {
    fs::path path = m_folder.path() / relative;
    fs::create_directories(path.parent_path());
    fs::remove(path);
    fs::create_symlink(target, path);
}

// For example, add_node("ttyUSB0", "/dev/null") makes dev/ttyUSB0 a link to /dev/null.
void FakeSystem::add_node(const std::string& name, const std::string& real_device) const {
    link("dev/" + name, real_device);
}

// The target is joined to the tree's root, so "sys/class/tty" becomes <root>/sys/class/tty. The
// link then resolves to the same place from wherever it is read.
void FakeSystem::link_inside(const std::string& relative, const std::string& target) const {
    link(relative, (m_folder.path() / target).string());
}

// The class entry and the dev/char entry both lead to tty_folder. Looking up by name or by number
// therefore reaches the same dev file and subsystem link.
void FakeSystem::add_tty(const std::string& tty_folder, const std::string& name,
                         dev_t device) const {
    write(tty_folder + "/dev", numbers(device) + "\n");
    link_inside(tty_folder + "/subsystem", "sys/class/tty");
    link_inside("sys/class/tty/" + name, tty_folder);
    link_inside("sys/dev/char/" + numbers(device), tty_folder);
}

// name.substr(4) drops a four-character prefix: "ttyS1" gives port "serial8250:0.1". A name
// shorter than four characters makes substr throw std::out_of_range.
void FakeSystem::add_uart(const std::string& name, dev_t device, int port_type) const {
    // As a 6.x kernel shows it: the tty's device is a serial-base port whose driver is "port",
    // under a "ctrl" device, under the platform device that the 8250 driver binds.
    std::string platform_device = "sys/devices/platform/serial8250";
    std::string controller = platform_device + "/serial8250:0";
    std::string port = controller + "/serial8250:0." + name.substr(4);
    link_inside(platform_device + "/driver", "sys/bus/platform/drivers/serial8250");
    link_inside(controller + "/driver", "sys/bus/serial-base/drivers/ctrl");
    link_inside(port + "/driver", "sys/bus/serial-base/drivers/port");
    std::string tty = port + "/tty/" + name;
    add_tty(tty, name, device);
    link_inside(tty + "/device", port);
    // The type is written in decimal with a newline, as in the kernel's own file.
    write(tty + "/type", std::to_string(port_type) + "\n");
}

// s_port is shared by every FakeSystem in the process and is never reset. After three adapters in
// earlier trees, the next tree's first adapter is 1-4.
void FakeSystem::add_usb_serial(const std::string& name, dev_t device, const Usb& usb) const {
    // Each adapter on a port of its own: 1-1, 1-2, ... by the order they are added.
    static int s_port = 0;
    // The third adapter gets port "1-3" and interface "1-3:1.0".
    std::string usb_port = "1-" + std::to_string(++s_port);
    std::string usb_device = "sys/devices/pci0000:00/0000:00:14.0/usb1/" + usb_port;
    std::string interface = usb_device + "/" + usb_port + ":1.0";
    write(usb_device + "/idVendor", usb.vendor + "\n");
    write(usb_device + "/idProduct", usb.product + "\n");
    // An adapter without a serial has no serial file at all, rather than an empty one.
    if (!usb.serial.empty())
        write(usb_device + "/serial", usb.serial + "\n");
    write(usb_device + "/manufacturer", usb.manufacturer + "\n");
    write(usb_device + "/product", usb.product_name + "\n");
    link_inside(interface + "/driver", "sys/bus/usb/drivers/" + usb.driver);
    // A USB serial converter has a port device of its own under the interface; an ACM modem's
    // tty hangs from the interface.
    std::string tty_parent = interface;
    // With ftdi_sio, "ttyUSB0" sits at <interface>/ttyUSB0/tty/ttyUSB0, and its device link points
    // at <interface>/ttyUSB0. With cdc_acm, "ttyACM0" sits at <interface>/tty/ttyACM0.
    if (usb.driver != "cdc_acm") {
        tty_parent = interface + "/" + name;
        link_inside(tty_parent + "/driver", "sys/bus/usb-serial/drivers/" + usb.driver);
    }
    std::string tty = tty_parent + "/tty/" + name;
    add_tty(tty, name, device);
    link_inside(tty + "/device", tty_parent);
}

// Only a dev/char entry is made, not a class/<class>/<name> link. The device is therefore found by
// its number, not by listing the class.
void FakeSystem::add_char_device(dev_t device, const std::string& kernel_name,
                                 const std::string& device_class) const {
    std::string folder = "sys/devices/virtual/" + device_class + "/" + kernel_name;
    write(folder + "/dev", numbers(device) + "\n");
    link_inside(folder + "/subsystem", "sys/class/" + device_class);
    link_inside("sys/dev/char/" + numbers(device), folder);
}

// Each call replaces the list; names go in as given, space-separated.
void FakeSystem::set_consoles(const std::string& names) const {
    write("sys/class/tty/console/active", names + "\n");
}

// The fd folder is made even for an empty paths list. Descriptors are numbered from 3, so paths[0]
// is fd/3 and paths[1] is fd/4, and 0 to 2 are absent.
void FakeSystem::add_process(pid_t pid, const std::string& name,
                             const std::vector<std::string>& paths) const {
    std::string folder = "proc/" + std::to_string(pid);
    write(folder + "/comm", name + "\n");
    fs::create_directories(m_folder.path() / folder / "fd");
    int fd = 3;
    for (const std::string& path : paths)
        link(folder + "/fd/" + std::to_string(fd++), path);
}

// set_system_roots returns the roots in use before, which the destructor puts back. Nested scopes
// therefore restore in reverse order.
ScopedSystemRoots::ScopedSystemRoots(const platform::comm::SystemRoots& roots)
    : m_previous(platform::comm::set_system_roots(roots)) {}

ScopedSystemRoots::~ScopedSystemRoots() {
    platform::comm::set_system_roots(m_previous);
}

} // namespace test_support
