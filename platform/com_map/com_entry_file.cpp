// Atomic writes and careful removal of COM map entries.
#include "platform/com_map/com_entry_file.h"

#include "platform/com_map/com_map.h"
#include "platform/port_info/printable.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::comm {
namespace {

// Builds messages such as "cannot write <path>: <reason>", passing the path through printable and
// turning the saved errno into text with strerror.
std::string failed(const std::string& what, const std::string& path, int error_number) {
    return "cannot " + what + " " + printable(path) + ": " + std::strerror(error_number);
}

} // namespace

// Adds a slash only when the folder lacks one, so "/p" and "/p/" both give "/p/com5". An empty
// folder gives "/com5".
std::string entry_path(const std::string& folder, int com_number) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + entry_name(com_number);
}

EntryState read_entry(const std::string& folder, int com_number) {
    EntryState state;
    std::string path = entry_path(folder, com_number);
    // lstat looks at the entry itself and does not follow it, so a dangling link still counts as
    // existing. Any lstat failure returns the all-false state.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return state;
    state.exists = true;
    state.is_link = S_ISLNK(info.st_mode);
    state.is_folder = S_ISDIR(info.st_mode);
    if (state.is_link) {
        char target[4096];
        // readlink writes no terminating NUL, so the text is taken by its length. A result of 0 or
        // -1 leaves the target empty.
        ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length > 0)
            state.target.assign(target, static_cast<std::size_t>(length));
    }
    return state;
}

std::string write_entry(const std::string& folder, int com_number, const std::string& target) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return "cannot create the folder " + printable(folder) + ": " + error.message();
    std::string entry = entry_path(folder, com_number);
    // A folder in the entry's place is reported with its own message and is never replaced.
    if (read_entry(folder, com_number).is_folder)
        return printable(entry) + " is a folder; remove it first";
    // Link under a private name, then rename over the entry.
    std::string staged =
        folder + "/." + entry_name(com_number) + ".new." + std::to_string(::getpid());
    ::unlink(staged.c_str());
    // The link is made in the entry's own folder because rename can only swap in a name on the
    // same file system. The process id in the staged name keeps two processes from sharing one
    // staged name, and the unlink before it clears a leftover.
    if (::symlink(target.c_str(), staged.c_str()) != 0)
        return failed("write", staged, errno);
    if (::rename(staged.c_str(), entry.c_str()) != 0) {
        // errno is saved first because the unlink of the staged link below may change it.
        int error_number = errno;
        ::unlink(staged.c_str());
        return failed("write", entry, error_number);
    }
    return {};
}

std::string remove_entry(const std::string& folder, int com_number,
                         const std::optional<std::string>& only_if_target) {
    EntryState state = read_entry(folder, com_number);
    if (!state.exists)
        return {};
    std::string entry = entry_path(folder, com_number);
    if (state.is_folder)
        return printable(entry) + " is a folder; not removed";
    // A link whose target has changed, or an entry that is not a link, counts as success and is
    // left in place.
    if (only_if_target && (!state.is_link || state.target != *only_if_target))
        return {};
    // ENOENT is accepted because the entry can vanish between read_entry and this unlink.
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT)
        return failed("remove", entry, errno);
    return {};
}

} // namespace platform::comm
