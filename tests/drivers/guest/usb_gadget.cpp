// configfs gadget folders: made on construction, removed deepest first on destruction.
#include "tests/drivers/guest/usb_gadget.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace lab {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_configfs = "/sys/kernel/config";
// There is a single gadget name; a second UsbGadget fails while this folder exists.
constexpr const char* k_gadget_root = "/sys/kernel/config/usb_gadget/lab";

// Four lowercase hex digits with 0x, for example 1 gives "0x0001"; values above 0xffff print more
// digits, which still fit the buffer.
std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

bool ensure_configfs(std::string& error) {
    if (fs::exists(fs::path(k_configfs) / "usb_gadget"))
        return true;
    // EBUSY is taken to mean configfs is already mounted there.
    if (mount("none", k_configfs, "configfs", 0, nullptr) != 0 && errno != EBUSY) {
        error = std::string("mount configfs: ") + std::strerror(errno);
        return false;
    }
    // Checked again after mounting, because configfs without libcomposite has no usb_gadget
    // folder.
    if (!fs::exists(fs::path(k_configfs) / "usb_gadget")) {
        error = "configfs has no usb_gadget: libcomposite is not loaded";
        return false;
    }
    return true;
}

} // namespace

std::string dummy_controller() {
    std::error_code error;
    // The error_code form gives an empty name, not an exception, when /sys/class/udc is missing.
    for (const auto& entry : fs::directory_iterator("/sys/class/udc", error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("dummy_udc", 0) == 0)
            return name;
    }
    return {};
}

UsbGadget::UsbGadget(const GadgetIdentity& identity) {
    if (!ensure_configfs(m_error))
        return;
    std::error_code error;
    // A folder that already exists counts as a failure, so a leftover gadget is never reused.
    // m_root is set only after this, so the destructor cleans up only what this object made.
    if (!fs::create_directory(k_gadget_root, error) || error) {
        m_error = "cannot make the gadget folder: " + error.message();
        return;
    }
    m_root = k_gadget_root;
    // Errors here are ignored; a missing folder makes the write_file below fail and set m_error.
    fs::create_directory(m_root + "/strings/0x409", error);
    fs::create_directory(m_root + "/configs/c.1", error);
    fs::create_directory(m_root + "/configs/c.1/strings/0x409", error);
    // The strings sit under language 0x409. The chain stops at the first failing write, whose text
    // stays in m_error.
    if (!write_file("idVendor", hex(identity.vendor)) ||
        !write_file("idProduct", hex(identity.product)) ||
        !write_file("bcdDevice", hex(identity.device_release)) ||
        !write_file("strings/0x409/manufacturer", "zelt lab") ||
        !write_file("strings/0x409/product", identity.product_name) ||
        !write_file("strings/0x409/serialnumber", "LAB0001") ||
        !write_file("configs/c.1/strings/0x409/configuration", "serial") ||
        !write_file("configs/c.1/MaxPower", "100"))
        return;
}

UsbGadget::~UsbGadget() {
    if (m_root.empty())
        return;
    // The gadget is unbound before its folders go, then links go before function folders and
    // children before parents, since configfs refuses to remove a folder still linked or holding
    // subfolders. Errors are ignored.
    unbind();
    std::error_code error;
    for (const std::string& function : m_functions) {
        fs::remove(m_root + "/configs/c.1/" + function, error);
        rmdir((m_root + "/functions/" + function).c_str());
    }
    rmdir((m_root + "/configs/c.1/strings/0x409").c_str());
    rmdir((m_root + "/configs/c.1").c_str());
    rmdir((m_root + "/strings/0x409").c_str());
    rmdir(m_root.c_str());
}

bool UsbGadget::add_function(const std::string& function) {
    if (m_root.empty())
        return false;
    std::error_code error;
    fs::create_directory(m_root + "/functions/" + function, error);
    if (error) {
        m_error = "cannot make function " + function + ": " + error.message();
        return false;
    }
    // The function is recorded before it is linked, so the destructor still removes its folder if
    // the link fails.
    m_functions.push_back(function);
    fs::create_symlink(m_root + "/functions/" + function, m_root + "/configs/c.1/" + function,
                       error);
    if (error) {
        m_error = "cannot link function " + function + ": " + error.message();
        return false;
    }
    return true;
}

bool UsbGadget::bind() {
    std::string controller = dummy_controller();
    if (controller.empty()) {
        m_error = "no dummy_udc controller: dummy_hcd is not loaded";
        return false;
    }
    // m_bound follows the write's result, so a failed bind leaves the gadget counted as unbound.
    m_bound = write_file("UDC", controller);
    return m_bound;
}

bool UsbGadget::unbind() {
    // Unbinding a gadget that is not bound succeeds without writing.
    if (!m_bound)
        return true;
    // If the write fails, m_bound stays true and false is returned.
    m_bound = !write_file("UDC", "\n");
    return !m_bound;
}

bool UsbGadget::write_file(const std::string& relative, const std::string& text) {
    std::string path = m_root + "/" + relative;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        m_error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // fclose is checked as well as fputs, because the buffered text only reaches the configfs
    // attribute when the file is flushed at close.
    bool written = std::fputs(text.c_str(), file) >= 0;
    written = std::fclose(file) == 0 && written;
    if (!written)
        m_error = "cannot write " + path + ": " + std::strerror(errno);
    return written;
}

} // namespace lab
