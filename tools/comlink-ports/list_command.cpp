// Listing devices (name, USB identity, by-id names, owner and mode, console, holders) and the
// entries of each COM folder in lookup order.
#include "tools/comlink-ports/list_command.h"

#include "tools/comlink-ports/serial_devices.h"
#include "platform/port_info/access_advice.h"
#include "platform/com_map/com_entry_file.h"
#include "platform/port_info/port_holders.h"
#include "platform/port_info/printable.h"
#include "platform/port_info/tty_identity.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <system_error>

namespace tools::ports {
namespace fs = std::filesystem;
using platform::comm::printable;

namespace {

// The width of the folder labels, the longest being "COMLINK_PORTS".
constexpr std::size_t k_label_width = 13;

// Each device gets one header line, then its by-id links; the access and holder lines need a
// successful stat, so a node missing under the dev root gets a single "missing" line and the loop
// moves on.
void list_devices(const ToolContext& context) {
    context.out << "Serial devices:\n";
    std::vector<SerialDevice> devices = find_serial_devices(context.roots);
    // With no devices only this note is printed and the loop below does nothing.
    if (devices.empty())
        context.out << "  none found\n";
    // The account files are built once and reused for every device's owner and mode text.
    platform::comm::AccountFiles accounts(context.roots);
    for (const SerialDevice& device : devices) {
        context.out << "  " << printable(device.node) << "  " << printable(device.label);
        // usb_identity is empty for a device with no USB vendor id, so only USB devices get this
        // column.
        if (std::string usb = usb_identity(device); !usb.empty())
            context.out << "  " << printable(usb);
        if (platform::comm::is_console_tty(device.name, context.roots))
            context.out << "  (the system console)";
        context.out << "\n";
        for (const std::string& link : device.by_id)
            context.out << "      by-id   " << printable(link) << "\n";
        struct stat info {};
        // stat supplies both the owner and mode shown next and st_rdev, the device number that
        // find_holders is given in place of a path.
        if (::stat(device.node.c_str(), &info) != 0) {
            context.out << "      node    missing\n";
            continue;
        }
        context.out << "      access  " << describe_owner_and_mode(info, accounts) << "\n";
        platform::comm::HolderScan scan = platform::comm::find_holders(info.st_rdev, context.roots);
        if (!scan.holders.empty())
            context.out << "      in use  by " << platform::comm::describe_holders(scan) << "\n";
    }
}

// What an entry names: "-> target (real path)", "-> target (missing)", or "device node".
std::string entry_text(const fs::path& entry) {
    // One error_code serves every filesystem call here, so these calls report through it and do
    // not throw.
    std::error_code error;
    // is_symlink does not follow the link, so a plain character device placed in the folder is
    // told apart from a link to one.
    if (!fs::is_symlink(entry, error))
        return fs::is_character_file(entry, error) ? "device node" : "not a link or device";
    std::string text = "-> " + printable(fs::read_symlink(entry, error).string());
    // canonical follows the whole chain and fails when the final target does not exist, which is
    // shown as missing.
    fs::path real = fs::canonical(entry, error);
    if (error)
        return text + "  (missing)";
    // The resolved path is added only when it differs from the link's own text: a link to
    // /dev/serial/by-id/x that resolves to /dev/ttyUSB0 shows both, while a link straight to
    // /dev/ttyUSB0 shows only the target.
    if (real != fs::read_symlink(entry, error))
        text += "  (" + printable(real.string()) + ")";
    return text;
}

// first_holder maps each COM number to the label of the first folder that lists it; it lives
// across calls, so folders must be passed in lookup order for the "not used" notes to be right.
void list_folder(const ToolContext& context, const platform::comm::MapFolder& folder,
                 std::map<int, std::string>& first_holder) {
    std::string label = platform::comm::map_folder_label(folder.kind);
    // Pads a short label with spaces to k_label_width so the paths line up; a longer label keeps
    // its full length because max picks its own size.
    label.resize(std::max<std::size_t>(label.size(), k_label_width), ' ');
    context.out << "  " << label << "  " << printable(folder.path);
    std::error_code error;
    if (!fs::is_directory(folder.path, error)) {
        context.out << "  (no folder)\n";
        return;
    }
    context.out << "\n";
    std::map<int, fs::path> entries;
    std::vector<std::string> ignored;
    // Directory order is unspecified, so entries go into a map keyed by COM number and print in
    // ascending order.
    for (const fs::directory_entry& item : fs::directory_iterator(folder.path, error)) {
        std::string name = item.path().filename().string();
        // A name accepted by com_number_of_entry is listed; one it rejects but parse_com_name
        // still reads is kept for the ignored notes; any other name is skipped without a word.
        if (int number = platform::comm::com_number_of_entry(name); number != 0) {
            entries[number] = item.path();
        } else if (platform::comm::parse_com_name(name) != 0) {
            ignored.push_back(name);
        }
    }
    for (const auto& [number, path] : entries) {
        context.out << "    COM" << number << "  " << entry_text(path);
        // Only the first folder to map a number records itself; each later folder with the same
        // number gets a note naming that first folder.
        if (auto earlier = first_holder.find(number); earlier != first_holder.end())
            context.out << "  (not used: the " << earlier->second << " folder maps COM" << number
                        << " first)";
        else
            first_holder[number] = platform::comm::map_folder_label(folder.kind);
        // Numbers above k_dialog_last_port are still listed, with an extra range note.
        if (number > k_dialog_last_port)
            context.out << "  (Zelt GUI opens COM1 to COM" << k_dialog_last_port << ")";
        context.out << "\n";
    }
    // Each ignored name is shown with the entry name that its parsed number would need.
    for (const std::string& name : ignored) {
        context.out << "    ignored " << printable(name) << ": entry names are lower case ("
                    << platform::comm::entry_name(platform::comm::parse_com_name(name)) << ")\n";
    }
}

// The map is built once for the listing; its ports problem comes before the folders because, as
// the message says, it blocks every port.
void list_map(const ToolContext& context) {
    platform::comm::ComMap com_map = context.com_map();
    context.out << "\nCOM map (the first folder with an entry comN wins):\n";
    if (!com_map.ports_problem().empty()) {
        context.out << "  COMLINK_PORTS  " << com_map.ports_problem()
                    << "\n  Every COM port fails to open until this is mended.\n";
    }
    std::map<int, std::string> first_holder;
    // folders() is walked in its own order, the lookup order the header line describes.
    for (const platform::comm::MapFolder& folder : com_map.folders())
        list_folder(context, folder, first_holder);
    context.out << "Without an entry COMn opens " << printable(context.roots.dev)
                << "/ttyS<n-1>, but never the system console.\n";
}

} // namespace

// Devices first, then the map; the result is k_exit_done even when nothing is found.
int list_command(const ToolContext& context) {
    list_devices(context);
    list_map(context);
    return k_exit_done;
}

} // namespace tools::ports
