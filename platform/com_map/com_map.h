// The COM map: which device "COMn" names on this machine. The library, comlink-ports and
// zelt-sim all follow these rules.
//
// COMn is the entry "comN" (lower case) of the first folder that has one, in this order:
//   1. $COMLINK_PORTS                                 (when set and not empty)
//   2. $XDG_CONFIG_HOME/comlink/ports, else ~/.config/comlink/ports
//   3. /etc/comlink/ports                              (services, cron)
// and without an entry /dev/ttyS<n-1>, unless that is the system console. An entry is a
// symbolic link to a device or the device node itself. A COMLINK_PORTS that is set but names
// no usable folder stops the lookup with an error: it never falls through to another folder.
#pragma once

#include "platform/port_info/system_roots.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::comm {

inline constexpr int k_max_com_number = 9999;

// The number of "\\.\COMn" or "COMn", with "COM" in any letter case; 0 for anything else.
int parse_com_name(std::string_view name);

// The number of what a user types for a port: "5", "COM5", "com5" or "\\.\COM5"; else 0.
int parse_com_number(std::string_view text);

// "com5": the name of COM5's entry in every folder.
std::string entry_name(int com_number);

// The number of an entry name ("com12" gives 12); 0 for any other name, "COM5" included.
int com_number_of_entry(std::string_view name);

enum class MapFolderKind { ports_variable, user, system };

// "COMLINK_PORTS", "user", "system".
const char* map_folder_label(MapFolderKind kind);

struct MapFolder {
    MapFolderKind kind;
    std::string path;
};

// The environment variables the map reads; nullopt for one that is unset.
struct MapEnvironment {
    std::optional<std::string> ports;       // COMLINK_PORTS
    std::optional<std::string> config_home; // XDG_CONFIG_HOME
    std::optional<std::string> home;        // HOME

    // The values of this process, read when called.
    static MapEnvironment from_process();
};

// Why the text `path` cannot name a folder of the map, or empty when it can: it is empty,
// holds a control character, or is too long to hold entries.
std::string folder_text_problem(std::string_view path);

// folder_text_problem, and then whether the folder is there: it does not exist, cannot be
// looked at, or is not a folder.
std::string folder_problem(const std::string& path);

enum class ResolveFailure {
    none,
    ports_variable,    // COMLINK_PORTS is set but names no usable folder
    folder_unreadable, // a folder could not be looked in (permission)
    console_fallback,  // no entry, and /dev/ttyS<n-1> is the system console
};

struct Resolution {
    // What COMn opens: an entry, or /dev/ttyS<n-1>; empty on failure.
    std::string path;
    // The folder of the entry; none for the /dev/ttyS<n-1> fallback.
    std::optional<MapFolder> folder;
    ResolveFailure failure = ResolveFailure::none;
    // For a failure, what is wrong, as a person reads it.
    std::string problem;
};

class ComMap {
public:
    ComMap(const MapEnvironment& environment, SystemRoots roots);

    // The usable folders in lookup order (a folder that does not exist yet is listed too).
    // An unusable COMLINK_PORTS is left out and told by ports_problem().
    const std::vector<MapFolder>& folders() const { return m_folders; }

    // Why the set COMLINK_PORTS is not usable, as a full sentence; empty when usable or unset.
    const std::string& ports_problem() const { return m_ports_problem; }

    // The folder `comlink-ports map` writes to: COMLINK_PORTS when set, else the user's.
    // None when there is no usable one.
    std::optional<MapFolder> writable_folder() const;

    // The folder of a kind, when it is in the list.
    std::optional<MapFolder> folder_of(MapFolderKind kind) const;

    // Looks COMn up now, in the folders' present state. An entry counts when it exists,
    // even as a dangling link.
    Resolution resolve(int com_number) const;

    // <dev>/ttyS<n-1>.
    std::string fallback_path(int com_number) const;

    const SystemRoots& roots() const { return m_roots; }

private:
    SystemRoots m_roots;
    std::vector<MapFolder> m_folders;
    std::string m_ports_problem;
};

} // namespace platform::comm
