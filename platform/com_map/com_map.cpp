// The COM map's names, folders and lookup.
#include "platform/com_map/com_map.h"

#include "platform/port_info/printable.h"
#include "platform/port_info/tty_identity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace platform::comm {
namespace {

constexpr std::string_view k_device_prefix = "\\\\.\\";
// The longest folder path that leaves room for "/com9999" within PATH_MAX.
constexpr std::size_t k_max_folder_length = PATH_MAX - 1 - 8;
// How much of a bad COMLINK_PORTS value a message shows.
constexpr std::size_t k_shown_value_length = 120;

// Lowers ASCII letters only and ignores the locale, so names match the same way everywhere.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Checks only the first three letters, in any case. What follows them is left to parse_digits.
bool has_com_prefix(std::string_view text) {
    return text.size() >= 3 && lower(text[0]) == 'c' && lower(text[1]) == 'o' &&
           lower(text[2]) == 'm';
}

// 1 to 9999 written without a leading zero, else 0.
int parse_digits(std::string_view digits) {
    // The empty, too-long and leading-zero cases are rejected before the loop. Four digits at most
    // keeps the result at or below 9999, so it cannot overflow. For example, "12" gives 12, while
    // "012", "0" and "12a" each give 0.
    if (digits.empty() || digits.size() > 4 || digits.front() == '0')
        return 0;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool has_control_character(std::string_view text) {
    for (char c : text) {
        // The cast keeps bytes of 0x80 and above from counting, so UTF-8 paths pass. Only bytes
        // below 0x20 and DEL are flagged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    // Copies the value, so an unset variable (nullopt) stays distinct from an empty one ("").
    return std::string(value);
}

std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

} // namespace

// The device prefix must match exactly, but "COM" may be in any case. "\\.\COM5" becomes "COM5",
// which gives 5, while "COM05" gives 0.
int parse_com_name(std::string_view name) {
    if (name.starts_with(k_device_prefix))
        name.remove_prefix(k_device_prefix.size());
    if (!has_com_prefix(name))
        return 0;
    return parse_digits(name.substr(3));
}

int parse_com_number(std::string_view text) {
    // Text with either prefix is never read as bare digits, so "\\.\7" gives 0 rather than 7.
    if (text.starts_with(k_device_prefix) || has_com_prefix(text))
        return parse_com_name(text);
    return parse_digits(text);
}

std::string entry_name(int com_number) {
    return "com" + std::to_string(com_number);
}

int com_number_of_entry(std::string_view name) {
    // The match is case-sensitive, so only names in the form entry_name writes are counted, and
    // "COM5" gives 0.
    if (!name.starts_with("com"))
        return 0;
    return parse_digits(name.substr(3));
}

const char* map_folder_label(MapFolderKind kind) {
    switch (kind) {
    case MapFolderKind::ports_variable:
        return "COMLINK_PORTS";
    case MapFolderKind::user:
        return "user";
    case MapFolderKind::system:
        return "system";
    }
    // Reached only for a value outside the enum, for example one made by a cast.
    return "?";
}

MapEnvironment MapEnvironment::from_process() {
    return {environment_value("COMLINK_PORTS"), environment_value("XDG_CONFIG_HOME"),
            environment_value("HOME")};
}

// The checks run from cheapest to dearest, and the first problem found is the one reported.
std::string folder_text_problem(std::string_view path) {
    if (path.empty())
        return "it is empty";
    if (has_control_character(path))
        return "it holds a control character";
    if (path.size() > k_max_folder_length) {
        return "it is " + std::to_string(path.size()) + " characters long, more than the " +
               std::to_string(k_max_folder_length) + " a folder path can have";
    }
    return {};
}

std::string folder_problem(const std::string& path) {
    if (std::string problem = folder_text_problem(path); !problem.empty())
        return problem;
    struct stat info {};
    // stat follows links, so a symbolic link to a folder is accepted as a folder.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return "it does not exist";
        return std::string("it cannot be looked at: ") + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    return {};
}

ComMap::ComMap(const MapEnvironment& environment, SystemRoots roots) : m_roots(std::move(roots)) {
    // An empty COMLINK_PORTS means unset, as an empty XDG_CONFIG_HOME does.
    if (environment.ports && !environment.ports->empty()) {
        // An unusable COMLINK_PORTS is left out of m_folders. It is recorded instead, so resolve
        // and writable_folder can refuse to fall through to another folder.
        std::string problem = folder_problem(*environment.ports);
        if (problem.empty()) {
            m_folders.push_back({MapFolderKind::ports_variable, *environment.ports});
        } else {
            m_ports_problem = "COMLINK_PORTS (" +
                              printable(*environment.ports, k_shown_value_length) +
                              ") is not a usable folder: " + problem +
                              "; set it to a folder of COM entries or unset it";
        }
    }
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (environment.config_home && environment.config_home->starts_with('/')) {
        // XDG_CONFIG_HOME="/c" gives "/c/comlink/ports". With a relative or unset one and
        // HOME="/h", the folder is "/h/.config/comlink/ports". With neither set as an absolute
        // path, there is no user folder.
        m_folders.push_back({MapFolderKind::user, join(*environment.config_home, "comlink/ports")});
    } else if (environment.home && environment.home->starts_with('/')) {
        m_folders.push_back(
            {MapFolderKind::user, join(*environment.home, ".config/comlink/ports")});
    }
    // The system folder is always listed last, so it is searched only after the others.
    m_folders.push_back({MapFolderKind::system, join(m_roots.etc, "comlink/ports")});
}

std::optional<MapFolder> ComMap::writable_folder() const {
    // With a bad COMLINK_PORTS set, nothing is writable, so an entry is never written to the user
    // folder by mistake.
    if (!m_ports_problem.empty())
        return std::nullopt;
    for (const MapFolder& folder : m_folders) {
        // The folders are in lookup order, so the first non-system folder is COMLINK_PORTS when it
        // was added, else the user folder.
        if (folder.kind != MapFolderKind::system)
            return folder;
    }
    return std::nullopt;
}

std::optional<MapFolder> ComMap::folder_of(MapFolderKind kind) const {
    for (const MapFolder& folder : m_folders) {
        if (folder.kind == kind)
            return folder;
    }
    return std::nullopt;
}

std::string ComMap::fallback_path(int com_number) const {
    // COM numbers start at 1 and ttyS numbers at 0, so COM3 maps to <dev>/ttyS2.
    return join(m_roots.dev, "ttyS" + std::to_string(com_number - 1));
}

Resolution ComMap::resolve(int com_number) const {
    Resolution resolution;
    if (!m_ports_problem.empty()) {
        resolution.failure = ResolveFailure::ports_variable;
        resolution.problem = m_ports_problem;
        return resolution;
    }
    for (const MapFolder& folder : m_folders) {
        std::string path = join(folder.path, entry_name(com_number));
        struct stat info {};
        // lstat is used so that a dangling link still counts as this folder's entry and stops the
        // search there.
        if (::lstat(path.c_str(), &info) == 0) {
            resolution.path = path;
            resolution.folder = folder;
            return resolution;
        }
        // A folder that is missing, or is a file, has no entries; one that cannot be read
        // might have, so the lookup stops rather than guess.
        if (errno != ENOENT && errno != ENOTDIR) {
            resolution.failure = ResolveFailure::folder_unreadable;
            resolution.problem = std::string("cannot look in the ") +
                                 map_folder_label(folder.kind) + " COM folder " +
                                 printable(folder.path) + ": " + std::strerror(errno);
            return resolution;
        }
    }
    // Reached only when every folder lacked an entry. For COM1, both names use ttyS0.
    std::string fallback = fallback_path(com_number);
    std::string kernel_name = "ttyS" + std::to_string(com_number - 1);
    // is_console_tty makes the decision, using the same roots as the fallback path.
    if (is_console_tty(kernel_name, m_roots)) {
        resolution.failure = ResolveFailure::console_fallback;
        resolution.problem = "no COM map entry, and " + printable(fallback) +
                             " is the system console, which is never opened without one; map "
                             "it explicitly (comlink-ports map " +
                             std::to_string(com_number) + " " + printable(fallback) +
                             ") if the probe is really there";
        return resolution;
    }
    // The fallback is returned whether or not the device node exists, and folder stays empty to
    // mark it as the fallback.
    resolution.path = fallback;
    return resolution;
}

} // namespace platform::comm
