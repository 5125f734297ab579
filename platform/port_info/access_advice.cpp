// The permission cases of a device and what to do in each.
#include "platform/port_info/access_advice.h"

#include "platform/port_info/printable.h"

#include <cstdio>

namespace platform::comm {
namespace {

// The read-plus-write pair for each class; a class counts only when both bits of its pair are set,
// so 0640 does not grant the group.
constexpr mode_t k_owner_read_write = S_IRUSR | S_IWUSR;
constexpr mode_t k_group_read_write = S_IRGRP | S_IWGRP;
constexpr mode_t k_other_read_write = S_IROTH | S_IWOTH;

// True only when every bit of `bits` is set in `mode`: with mode 0640 and the group pair 0060,
// 0040 != 0060 gives false.
bool grants(mode_t mode, mode_t bits) {
    return (mode & bits) == bits;
}

// When neither the files nor the system know the id, this gives "uid 1000"-style text; known names
// are escaped because they come from outside files.
std::string user_text(uid_t uid, const AccountFiles& accounts) {
    std::optional<std::string> name = accounts.user_name(uid);
    return name ? printable(*name) : "uid " + std::to_string(uid);
}

std::string group_text(gid_t gid, const AccountFiles& accounts) {
    std::optional<std::string> name = accounts.group_name(gid);
    return name ? printable(*name) : "gid " + std::to_string(gid);
}

// Masking with 07777 drops the file-type bits and keeps the set-id and sticky bits, so a character
// device of mode 020660 prints "0660".
std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Owner, group, then other: shift 6 covers bits 8, 7 and 6, and bit index 0 maps to bit shift+2,
// so 0660 on a character device gives "crw-rw----".
std::string symbolic_mode(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char letters[] = "rwx";
    for (int shift = 6; shift >= 0; shift -= 3) {
        for (int bit = 0; bit < 3; ++bit)
            text += (mode & (1u << (shift + 2 - bit))) != 0 ? letters[bit] : '-';
    }
    return text;
}

} // namespace

AccessVerdict judge_access(const struct stat& device, const Credentials& credentials,
                           const AccountFiles& accounts) {
    const mode_t mode = device.st_mode;
    // Exactly one class applies, as in the classic rule: the owner is judged by the owner bits
    // alone, even when the group bits would allow, and only a non-owner falls through to group or
    // other.
    bool allowed = credentials.uid == 0 ||
                   (credentials.uid == device.st_uid && grants(mode, k_owner_read_write)) ||
                   (credentials.uid != device.st_uid && credentials.has_group(device.st_gid) &&
                    grants(mode, k_group_read_write)) ||
                   (credentials.uid != device.st_uid && !credentials.has_group(device.st_gid) &&
                    grants(mode, k_other_read_write));
    if (allowed)
        return {AccessCase::allowed, {}};

    // These names are looked up only for a refusal, since each lookup may scan the tables and ask
    // the system.
    const std::string owner = user_text(device.st_uid, accounts);
    const std::string group = group_text(device.st_gid, accounts);
    const std::string user = user_text(credentials.uid, accounts);
    const std::string mode_text = octal_mode(mode);

    // If the group lacks read and write, or the group is root's, joining a group cannot help, so
    // the advice is a udev rule instead.
    if (!grants(mode, k_group_read_write) || device.st_gid == 0) {
        return {AccessCase::owner_only,
                "Permission denied: the device is for its owner only (" + owner + ":" + group +
                    " " + mode_text +
                    "); a udev rule can give it to the dialout group (comlink-ports udev-rule "
                    "prints one)"};
    }
    // The account database says member, but the process credentials checked above lack the group:
    // the membership was added after this login began.
    if (accounts.is_member(credentials.uid, device.st_gid)) {
        return {AccessCase::group_not_in_login,
                "Permission denied: you are in the " + group +
                    " group, but this login started before you were added; log out and in "
                    "again, or run 'newgrp " +
                    group + "'"};
    }
    return {AccessCase::not_in_group, "Permission denied: add your user to the " + group +
                                          " group (sudo usermod -aG " + group + " " + user +
                                          "), then log out and in again"};
}

AccessVerdict explain_refusal(const struct stat& device, const Credentials& credentials,
                              const AccountFiles& accounts) {
    AccessVerdict verdict = judge_access(device, credentials, accounts);
    if (verdict.access != AccessCase::allowed)
        return verdict;
    // Reached only when the classic bits allow this user, so the refusal came from outside them.
    return {AccessCase::denied_otherwise,
            "Permission denied, though the owner and mode (" +
                describe_owner_and_mode(device, accounts) +
                ") allow you: an access list, a security module or a folder on the way refuses"};
}

std::string describe_owner_and_mode(const struct stat& device, const AccountFiles& accounts) {
    return user_text(device.st_uid, accounts) + ":" + group_text(device.st_gid, accounts) + " " +
           symbolic_mode(device.st_mode) + " (" + octal_mode(device.st_mode) + ")";
}

} // namespace platform::comm
