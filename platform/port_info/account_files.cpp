// Reading the passwd and group files.
#include "platform/port_info/account_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace platform::comm {
namespace {

// Keeps empty fields and always returns at least one: "a::b" gives {"a","","b"}, and "" gives
// {""}.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        fields.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// Accepts only a whole, non-empty run of decimal digits: from_chars into an unsigned type rejects
// a sign, and the end check rejects trailing text such as "12x".
template <typename Id> bool parse_id(const std::string& text, Id& id) {
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    id = static_cast<Id>(value);
    return true;
}

// Users and groups the files do not list (a directory service) are asked of the system.
std::optional<passwd> system_user(uid_t uid, std::vector<char>& buffer) {
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings, such as pw_name, point into `buffer`, so the caller owns it and must
    // keep it alive while it reads the entry.
    buffer.resize(16384);
    // A nonzero result is an error, and zero with a null `found` means no such user; both give
    // nullopt.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return entry;
}

std::optional<std::string> system_group_name(gid_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return std::string(entry.gr_name);
}

bool system_member(uid_t uid, gid_t gid) {
    std::vector<char> buffer;
    std::optional<passwd> user = system_user(uid, buffer);
    if (!user)
        return false;
    // The primary group counts even when no group line lists the user.
    if (user->pw_gid == gid)
        return true;
    // When the list is too small, getgrouplist returns -1 and sets `count` to the size needed, so
    // the second call gets that size, e.g. 64 and then 71.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    // Trims the vector to the count actually filled.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

} // namespace

Credentials Credentials::of_process() {
    Credentials credentials;
    credentials.uid = ::geteuid();
    credentials.gid = ::getegid();
    // Calling with 0 returns the count; the second call may report fewer if the groups changed,
    // and a failing call leaves the list empty.
    int count = ::getgroups(0, nullptr);
    if (count > 0) {
        credentials.groups.resize(static_cast<std::size_t>(count));
        count = ::getgroups(count, credentials.groups.data());
        credentials.groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    return credentials;
}

bool Credentials::has_group(gid_t group) const {
    // The effective group counts as held, as well as every group in the supplementary list.
    return gid == group || std::find(groups.begin(), groups.end(), group) != groups.end();
}

AccountFiles::AccountFiles(const SystemRoots& roots) {
    std::ifstream passwd(roots.etc + "/passwd");
    // Lines with fewer than four fields or non-numeric ids are skipped; a file that cannot be
    // opened yields no lines, so its table stays empty.
    for (std::string line; std::getline(passwd, line);) {
        std::vector<std::string> fields = split(line, ':');
        User user;
        if (fields.size() >= 4 && parse_id(fields[2], user.uid) && parse_id(fields[3], user.gid)) {
            user.name = fields[0];
            m_users.push_back(user);
        }
    }
    std::ifstream group_file(roots.etc + "/group");
    for (std::string line; std::getline(group_file, line);) {
        std::vector<std::string> fields = split(line, ':');
        Group group;
        if (fields.size() >= 4 && parse_id(fields[2], group.gid)) {
            group.name = fields[0];
            // An empty member field stays an empty list; splitting it would give one empty name.
            if (!fields[3].empty())
                group.members = split(fields[3], ',');
            m_groups.push_back(group);
        }
    }
}

// The files win over the system; only an id missing from them is asked of the system's directory.
std::optional<std::string> AccountFiles::user_name(uid_t uid) const {
    for (const User& user : m_users) {
        if (user.uid == uid)
            return user.name;
    }
    std::vector<char> buffer;
    std::optional<passwd> user = system_user(uid, buffer);
    return user ? std::optional<std::string>(user->pw_name) : std::nullopt;
}

std::optional<std::string> AccountFiles::group_name(gid_t gid) const {
    for (const Group& group : m_groups) {
        if (group.gid == gid)
            return group.name;
    }
    return system_group_name(gid);
}

bool AccountFiles::is_member(uid_t uid, gid_t gid) const {
    std::optional<std::string> name;
    // Only the first passwd line with this uid counts.
    for (const User& user : m_users) {
        if (user.uid == uid) {
            if (user.gid == gid)
                return true;
            name = user.name;
            break;
        }
    }
    // A user absent from the files is judged wholly by the system; a user present in them is
    // judged by the files alone, with no system fallback.
    if (!name)
        return system_member(uid, gid);
    // Every group line with this gid is checked, so members split across duplicate lines still
    // match.
    for (const Group& group : m_groups) {
        if (group.gid == gid &&
            std::find(group.members.begin(), group.members.end(), *name) != group.members.end())
            return true;
    }
    return false;
}

} // namespace platform::comm
