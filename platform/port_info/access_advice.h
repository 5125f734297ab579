// Whether this user may read and write a device, and, when not, the advice that fits the case.
#pragma once

#include "platform/port_info/account_files.h"

#include <string>
#include <sys/stat.h>

namespace platform::comm {

enum class AccessCase {
    allowed,
    not_in_group,       // the device's group may use it; the user is not in that group
    group_not_in_login, // the user was added to the group after this login started
    owner_only,         // only the owner may use it (mode 0600), or the group is root's
    denied_otherwise,   // the mode allows this user; something else refuses (ACL, folder)
};

struct AccessVerdict {
    AccessCase access = AccessCase::allowed;
    // "Permission denied: ..." with what to do; empty when allowed.
    std::string advice;
};

// Judges by the owner, group and mode of `device` (classic permission bits; root may do
// anything); never denied_otherwise. Names come from `accounts`; the advice never asks the user
// to join root's group.
AccessVerdict judge_access(const struct stat& device, const Credentials& credentials,
                           const AccountFiles& accounts);

// The advice for a refusal that has happened: judge_access's, or denied_otherwise when the
// owner and mode allow this user.
AccessVerdict explain_refusal(const struct stat& device, const Credentials& credentials,
                              const AccountFiles& accounts);

// "root:dialout crw-rw---- (0660)", for listings.
std::string describe_owner_and_mode(const struct stat& device, const AccountFiles& accounts);

} // namespace platform::comm
