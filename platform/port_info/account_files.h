// Users and groups as <etc>/passwd and <etc>/group list them (the system's directory for
// those the files do not know), and the credentials of this process: what the permission
// advice compares.
#pragma once

#include "platform/port_info/system_roots.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::comm {

struct Credentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // the supplementary groups of this login

    // The effective ids and groups of this process.
    static Credentials of_process();
    bool has_group(gid_t group) const;
};

class AccountFiles {
public:
    // Reads <etc>/passwd and <etc>/group now; missing files give empty tables.
    explicit AccountFiles(const SystemRoots& roots);

    std::optional<std::string> user_name(uid_t uid) const;
    std::optional<std::string> group_name(gid_t gid) const;
    // True when the account database makes `uid` a member of `gid`: listed in the group, or
    // the group is the user's primary one.
    bool is_member(uid_t uid, gid_t gid) const;

private:
    struct User {
        std::string name;
        uid_t uid;
        gid_t gid;
    };
    struct Group {
        std::string name;
        gid_t gid;
        std::vector<std::string> members;
    };
    std::vector<User> m_users;
    std::vector<Group> m_groups;
};

} // namespace platform::comm
