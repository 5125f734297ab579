// Writing and removing COM map entries: symbolic links named "comN" in a folder of the map.
// comlink-ports and zelt-sim write them; the library only reads them.
#pragma once

#include <optional>
#include <string>

namespace platform::comm {

// The entry of COMn in a folder, as it is now.
struct EntryState {
    bool exists = false;
    bool is_link = false;
    bool is_folder = false;
    std::string target; // what the link names; empty for anything else
};

// The path of COMn's entry in `folder`.
std::string entry_path(const std::string& folder, int com_number);

EntryState read_entry(const std::string& folder, int com_number);

// Points COMn at `target`, replacing an earlier entry in one step (a reader never finds the
// entry missing); creates the folder and its parents. An error text, or empty on success.
std::string write_entry(const std::string& folder, int com_number, const std::string& target);

// Removes COMn's entry; with `only_if_target`, only while it still names that target (so a
// program removes only the entry it made). A folder in its place is left alone. An error
// text, or empty on success; an entry that is already gone is no error.
std::string remove_entry(const std::string& folder, int com_number,
                         const std::optional<std::string>& only_if_target = std::nullopt);

} // namespace platform::comm
