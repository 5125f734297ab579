// Writing and removing COM map entries, with the checks that keep them pointing at ports.
#include "tools/comlink-ports/map_command.h"

#include "tools/comlink-ports/device_facts.h"
#include "tools/comlink-ports/serial_devices.h"
#include "platform/port_info/access_advice.h"
#include "platform/com_map/com_entry_file.h"
#include "platform/port_info/printable.h"
#include "platform/port_info/tty_identity.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tools::ports {
namespace fs = std::filesystem;
using platform::comm::MapFolder;
using platform::comm::MapFolderKind;
using platform::comm::printable;

namespace {

// The system folder is returned without the ports-problem check; the first-folder choice refuses
// while that problem stands and otherwise takes writable_folder, telling the user on err when
// there is none.
std::optional<MapFolder> chosen_folder(const ToolContext& context,
                                       const platform::comm::ComMap& com_map, MapTarget target) {
    if (target == MapTarget::system_folder)
        return com_map.folder_of(MapFolderKind::system);
    // On nullopt the callers return k_exit_refused, so nothing is written or removed.
    if (!com_map.ports_problem().empty()) {
        context.err << "comlink-ports: " << com_map.ports_problem() << "\n";
        return std::nullopt;
    }
    std::optional<MapFolder> folder = com_map.writable_folder();
    if (!folder) {
        context.err << "comlink-ports: no folder for the COM map: set HOME, XDG_CONFIG_HOME or "
                       "COMLINK_PORTS, or use --system\n";
    }
    return folder;
}

// The /dev/serial/by-id link that names the same device, so that a replugged adapter keeps
// its COM number; empty when there is none. Only a path by the kernel's name (ttyUSB0, which
// the kernel may give another adapter after a replug) is replaced: a stable name the user
// chose (by-id, by-path, a udev rule's link) is kept.
std::string by_id_name(const DeviceFacts& facts, const ToolContext& context) {
    // The search runs only when the given path ends in the kernel name: /dev/ttyUSB0 for kernel
    // name ttyUSB0 is looked up, while /dev/serial/by-path/x returns empty and is written as
    // given.
    if (facts.kernel_name.empty() || fs::path(facts.path).filename() != facts.kernel_name)
        return {};
    std::string by_id_folder = context.roots.dev + "/serial/by-id/";
    std::error_code error;
    std::vector<fs::path> links;
    // A missing by-id folder sets error and leaves the list empty, so the result is empty.
    for (const fs::directory_entry& link : fs::directory_iterator(by_id_folder, error))
        links.push_back(link.path());
    // Sorting makes the choice repeatable when several links resolve to the same device: the first
    // by name wins.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        // A dangling link fails canonical, which yields an empty path that does not match; the
        // error is cleared so the next link starts clean.
        if (fs::canonical(link, error).string() == facts.real_path)
            return link.string();
        error.clear();
    }
    return {};
}

// The entries of the folders that come before `folder` in the lookup.
void warn_if_hidden(const ToolContext& context, const platform::comm::ComMap& com_map,
                    const MapFolder& folder, int com_number) {
    // Folders are walked in lookup order and the walk stops at the target folder, so each folder
    // that wins over it and holds the same number gets its own note.
    for (const MapFolder& earlier : com_map.folders()) {
        if (earlier.path == folder.path)
            return;
        if (platform::comm::read_entry(earlier.path, com_number).exists) {
            context.out << "note: the " << platform::comm::map_folder_label(earlier.kind)
                        << " folder " << printable(earlier.path) << " maps COM" << com_number
                        << " first, so this entry is not used while that one is there\n";
        }
    }
}

// Only a note: the entry is already written, and a verdict other than allowed prints
// judge_access's advice without changing the exit code.
void note_access(const ToolContext& context, const DeviceFacts& facts) {
    platform::comm::AccessVerdict verdict = platform::comm::judge_access(
        facts.info, context.credentials, platform::comm::AccountFiles(context.roots));
    if (verdict.access != platform::comm::AccessCase::allowed)
        context.out << "note: you cannot open it yet: " << verdict.advice << "\n";
}

} // namespace

int parse_number_argument(const ToolContext& context, const std::string& text) {
    // parse_com_number reports unusable text as 0, so 0 is the error value every caller checks.
    int number = platform::comm::parse_com_number(text);
    if (number == 0) {
        context.err << "comlink-ports: not a COM number: " << printable(text, 40) << " (1 to "
                    << platform::comm::k_max_com_number << ", as 5 or COM5)\n";
    }
    return number;
}

// The number, the device and the folder are all checked before write_entry, so any refusal leaves
// the map as it was; everything printed after the write is informational.
int map_command(const ToolContext& context, const std::string& number_text,
                const std::string& device, MapTarget target) {
    int com_number = parse_number_argument(context, number_text);
    if (com_number == 0)
        return k_exit_usage;
    // A relative name such as ttyUSB0 is refused, with <dev>/ttyUSB0 suggested when that exists;
    // the empty check keeps an empty argument from suggesting the dev folder itself.
    if (!device.starts_with('/')) {
        context.err << "comlink-ports: give the device's whole path, not " << printable(device);
        std::string guess = context.roots.dev + "/" + device;
        std::error_code error;
        if (!device.empty() && fs::exists(guess, error))
            context.err << " (did you mean " << printable(guess) << "?)";
        context.err << "\n";
        return k_exit_refused;
    }
    // A non-empty problem text from inspect_device is the reason for refusing, and nothing is
    // mapped.
    DeviceFacts facts = inspect_device(device, context.roots);
    if (!facts.problem.empty()) {
        context.err << "comlink-ports: " << printable(device) << ": " << facts.problem
                    << "; nothing mapped\n";
        return k_exit_refused;
    }
    platform::comm::ComMap com_map = context.com_map();
    std::optional<MapFolder> folder = chosen_folder(context, com_map, target);
    if (!folder)
        return k_exit_refused;

    std::string by_id = by_id_name(facts, context);
    // The by-id name wins when one was found; otherwise the path is kept exactly as the user typed
    // it.
    std::string link_target = by_id.empty() ? device : by_id;
    // The old entry is read before writing so that the replaced target can be reported afterwards.
    platform::comm::EntryState before = platform::comm::read_entry(folder->path, com_number);
    if (std::string error = platform::comm::write_entry(folder->path, com_number, link_target);
        !error.empty()) {
        context.err << "comlink-ports: " << error << "\n";
        return k_exit_refused;
    }
    context.out << "COM" << com_number << " -> " << printable(link_target);
    // The real path follows only when it differs from what was written, as for a by-id link that
    // resolves to /dev/ttyUSB0.
    if (link_target != facts.real_path)
        context.out << " (" << printable(facts.real_path) << ")";
    context.out << "\n  entry " << printable(platform::comm::entry_path(folder->path, com_number))
                << "\n";
    if (!by_id.empty())
        context.out << "  by its /dev/serial/by-id name, so a replugged adapter keeps COM"
                    << com_number << "\n";
    // No replace line is printed when the old entry had the same target or was not a link.
    if (before.is_link && before.target != link_target)
        context.out << "  replaces -> " << printable(before.target) << "\n";
    if (com_number > k_dialog_last_port)
        context.out << "note: Zelt GUI opens COM1 to COM" << k_dialog_last_port << " only\n";
    if (platform::comm::is_console_tty(facts.kernel_name, context.roots))
        context.out << "note: " << printable(facts.real_path)
                    << " is the system console: the kernel writes its messages there\n";
    // warn_if_hidden only reads entries in the folders ahead of this one, which this command did
    // not touch, so the map built before the write still serves.
    warn_if_hidden(context, com_map, *folder, com_number);
    note_access(context, facts);
    return k_exit_done;
}

// Only the chosen folder is changed; an entry with the same number in another folder stays.
int unmap_command(const ToolContext& context, const std::string& number_text, MapTarget target) {
    int com_number = parse_number_argument(context, number_text);
    if (com_number == 0)
        return k_exit_usage;
    platform::comm::ComMap com_map = context.com_map();
    std::optional<MapFolder> folder = chosen_folder(context, com_map, target);
    if (!folder)
        return k_exit_refused;
    platform::comm::EntryState entry = platform::comm::read_entry(folder->path, com_number);
    if (!entry.exists) {
        context.err << "comlink-ports: COM" << com_number << " has no entry in "
                    << printable(folder->path);
        // When the chosen folder has no entry, resolve names the folder that does map the number,
        // so the user can see where it comes from.
        platform::comm::Resolution resolution = com_map.resolve(com_number);
        if (resolution.folder) {
            context.err << "; it comes from the "
                        << platform::comm::map_folder_label(resolution.folder->kind) << " folder "
                        << printable(resolution.folder->path);
        }
        context.err << "\n";
        return k_exit_refused;
    }
    if (std::string error = platform::comm::remove_entry(folder->path, com_number);
        !error.empty()) {
        context.err << "comlink-ports: " << error << "\n";
        return k_exit_refused;
    }
    context.out << "COM" << com_number << " removed from " << printable(folder->path);
    if (entry.is_link)
        context.out << " (it pointed to " << printable(entry.target) << ")";
    context.out << "\n";
    // resolve is asked again after the removal; when it reports a folder, that folder and its path
    // are printed as the number's source now.
    platform::comm::Resolution now = com_map.resolve(com_number);
    if (now.folder) {
        context.out << "  COM" << com_number << " now opens " << printable(now.path) << " from the "
                    << platform::comm::map_folder_label(now.folder->kind) << " folder\n";
    }
    return k_exit_done;
}

} // namespace tools::ports
