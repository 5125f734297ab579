// The COM map: names and numbers, the order of its folders, a COMLINK_PORTS that names no
// usable folder, and the /dev/ttyS fallback that never reaches the console.
#include "tests/support/fake_system.h"
#include "platform/com_map/com_map.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <unistd.h>

namespace platform::comm {
namespace {

using test_support::FakeSystem;
using test_support::TempFolder;
namespace fs = std::filesystem;

// 0 means rejected. Names take \\.\COMn or COMn in any case; numbers also take bare digits;
// entries take only lower-case comN. Leading zeros, 0, suffixes, and anything above 9999 are
// refused.
TEST(ComMapNames, ComNamesNumbersAndEntryNamesFollowOneRule) {
    struct Row {
        const char* text;
        int as_com_name; // CreateFileA's name
        int as_number;   // what a user types
        int as_entry;    // a file in a COM folder
    };
    // "cOM9999" is accepted and "COM10000" is refused, which puts the top of the range at 9999;
    // "5" is a number a user may type but not a COM name.
    const Row rows[] = {
        {"\\\\.\\COM5", 5, 5, 0},   {"COM1", 1, 1, 0},
        {"com16", 16, 16, 16},      {"Com7", 7, 7, 0},
        {"cOM9999", 9999, 9999, 0}, {"5", 0, 5, 0},
        {"COM0", 0, 0, 0},          {"COM05", 0, 0, 0},
        {"com05", 0, 0, 0},         {"COM", 0, 0, 0},
        {"COM5x", 0, 0, 0},         {"COM10000", 0, 0, 0},
        {"LPT1", 0, 0, 0},          {"COM-1", 0, 0, 0},
        {"/dev/ttyS0", 0, 0, 0},    {"", 0, 0, 0},
        {"com5.new", 0, 0, 0},      {".com5", 0, 0, 0},
        {"\\\\.\\COM", 0, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse_com_name(row.text), row.as_com_name) << row.text;
        EXPECT_EQ(parse_com_number(row.text), row.as_number) << row.text;
        EXPECT_EQ(com_number_of_entry(row.text), row.as_entry) << row.text;
    }
    // entry_name gives the lower-case form that com_number_of_entry accepts, so 12 becomes
    // "com12".
    EXPECT_EQ(entry_name(12), "com12");
}

// Builds three folders: one for COMLINK_PORTS, a user folder under a temporary home, and a system
// folder in the fake system tree.
class ComMapTest : public ::testing::Test {
protected:
    ComMapTest() {
        fs::create_directories(ports());
        fs::create_directories(user());
        fs::create_directories(system());
    }
    std::string ports() const { return (m_temp.path() / "ports").string(); }
    std::string user() const { return (m_temp.path() / "home/.config/comlink/ports").string(); }
    std::string system() const { return m_fake.roots().etc + "/comlink/ports"; }
    // The first field carries the COMLINK_PORTS value; the second, left unset here, is the one the
    // XDG test fills, so the user folder becomes home/.config/comlink/ports, matching user().
    MapEnvironment environment(std::optional<std::string> ports_value) const {
        return {std::move(ports_value), std::nullopt, (m_temp.path() / "home").string()};
    }
    // Each entry is a symbolic link named comN; its target need not exist.
    void map(const std::string& folder, int com_number, const std::string& target) const {
        fs::create_symlink(target, folder + "/" + entry_name(com_number));
    }

    TempFolder m_temp;
    FakeSystem m_fake;
};

// Lookup order is COMLINK_PORTS, then user, then system. COM2 comes from ports over user, COM5
// from user over system, and COM6 and COM8 from system. COM7 is in no folder and falls back to
// dev/ttyS6, COM n to ttyS(n-1), with no folder named.
TEST_F(ComMapTest, FirstFolderWithTheEntryWinsAndSaysWhichItIs) {
    map(ports(), 2, "/dev/ttyUSB2");
    map(user(), 2, "/dev/ttyUSB9");
    map(user(), 5, "/dev/ttyUSB5");
    map(system(), 5, "/dev/ttyUSB6");
    map(system(), 6, "/dev/ttyUSB7");
    map(system(), 8, "/nowhere"); // dangling links count: the open then says why
    ComMap com_map(environment(ports()), m_fake.roots());

    struct Row {
        int com_number;
        std::string path;
        std::optional<MapFolderKind> kind;
    };
    const Row rows[] = {
        {2, ports() + "/com2", MapFolderKind::ports_variable},
        {5, user() + "/com5", MapFolderKind::user},
        {6, system() + "/com6", MapFolderKind::system},
        {8, system() + "/com8", MapFolderKind::system},
        {7, m_fake.roots().dev + "/ttyS6", std::nullopt},
    };
    for (const Row& row : rows) {
        Resolution resolution = com_map.resolve(row.com_number);
        EXPECT_EQ(resolution.failure, ResolveFailure::none) << row.com_number;
        EXPECT_EQ(resolution.path, row.path) << row.com_number;
        // ASSERT stops the row before folder-> is used on an empty optional.
        ASSERT_EQ(resolution.folder.has_value(), row.kind.has_value()) << row.com_number;
        if (row.kind) {
            EXPECT_EQ(resolution.folder->kind, *row.kind) << row.com_number;
        }
    }
}

// A link named COM5 is not an entry, so COM5 resolves with no folder, the way a missing entry
// does.
TEST_F(ComMapTest, EntriesAreLowerCaseOnly) {
    fs::create_symlink("/dev/ttyUSB0", user() + "/COM5");
    ComMap com_map(environment(std::nullopt), m_fake.roots());
    EXPECT_FALSE(com_map.resolve(5).folder.has_value());
}

TEST_F(ComMapTest, UserFolderFollowsXdgConfigHomeWhenAbsolute) {
    struct Row {
        const char* name;
        std::optional<std::string> config_home;
        std::optional<std::string> home;
        std::optional<std::string> user_folder;
    };
    // XDG_CONFIG_HOME counts only when absolute: a relative or empty value falls back to
    // home/.config, and with neither set there is no user folder. The system folder stays last in
    // every row.
    const Row rows[] = {
        {"xdg", "/cfg", "/home/u", "/cfg/comlink/ports"},
        {"relative xdg is ignored", "cfg", "/home/u", "/home/u/.config/comlink/ports"},
        {"empty xdg is ignored", "", "/home/u", "/home/u/.config/comlink/ports"},
        {"no home", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        ComMap com_map({std::nullopt, row.config_home, row.home}, m_fake.roots());
        std::optional<MapFolder> folder = com_map.folder_of(MapFolderKind::user);
        ASSERT_EQ(folder.has_value(), row.user_folder.has_value()) << row.name;
        if (folder) {
            EXPECT_EQ(folder->path, *row.user_folder) << row.name;
        }
        EXPECT_EQ(com_map.folders().back().path, system()) << row.name;
    }
}

// Each bad COMLINK_PORTS value makes resolve fail with ports_variable and an empty path, even
// though the user folder maps COM5.
TEST_F(ComMapTest, UnusableComlinkPortsIsAnErrorNeverAFallback) {
    std::string file = (m_temp.path() / "a-file").string();
    std::ofstream(file) << "x";
    map(user(), 5, "/dev/ttyUSB5"); // would be found if the lookup went on
    struct Row {
        const char* name;
        std::string value;
        const char* problem;
    };
    const Row rows[] = {
        {"a file", file, "it is not a folder"},
        {"missing", (m_temp.path() / "none").string(), "it does not exist"},
        {"too long", "/" + std::string(5000, 'a'), "5001 characters long"},
        {"newline", ports() + "\n/etc", "control character"},
        {"escape sequence", "/tmp/\x1b[2J", "control character"},
    };
    for (const Row& row : rows) {
        ComMap com_map(environment(row.value), m_fake.roots());
        Resolution resolution = com_map.resolve(5);
        EXPECT_EQ(resolution.failure, ResolveFailure::ports_variable) << row.name;
        EXPECT_EQ(resolution.path, "") << row.name;
        EXPECT_NE(resolution.problem.find("COMLINK_PORTS"), std::string::npos) << row.name;
        EXPECT_NE(resolution.problem.find(row.problem), std::string::npos)
            << row.name << ": " << resolution.problem;
        // The problem must hold no newline or escape from the value and must stay under 400
        // characters, even for the 5001-character value; no folder is offered for writing.
        EXPECT_EQ(resolution.problem.find_first_of("\n\x1b"), std::string::npos) << row.name;
        EXPECT_LT(resolution.problem.size(), 400u) << row.name;
        EXPECT_FALSE(com_map.writable_folder().has_value()) << row.name;
    }
    // Empty means unset, as it does for XDG_CONFIG_HOME.
    ComMap unset(environment(""), m_fake.roots());
    EXPECT_EQ(unset.resolve(5).path, user() + "/com5");
    EXPECT_EQ(unset.writable_folder()->kind, MapFolderKind::user);
}

TEST_F(ComMapTest, FolderThatCannotBeReadStopsTheLookup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    map(system(), 5, "/dev/ttyUSB5"); // would be found if the lookup went on
    // The test's own folders are closed to other users; the fake system tree is not.
    const test_support::ForkedRun run = test_support::run_forked([&](int) {
        // Supplementary groups are dropped first, and the gid is set before the uid because once
        // root is given up the gid can no longer be changed. Exit 3 separates a failed drop from a
        // wrong result (1).
        if (setgroups(0, nullptr) != 0 || setgid(4243) != 0 || setuid(4243) != 0)
            return 3;
        Resolution resolution = ComMap(environment(std::nullopt), m_fake.roots()).resolve(5);
        // The unreadable user folder ends the lookup with folder_unreadable, so the system
        // folder's com5 is never returned.
        bool stopped = resolution.failure == ResolveFailure::folder_unreadable &&
                       resolution.path.empty() &&
                       resolution.problem.starts_with("cannot look in the user COM folder " +
                                                      user() + ": Permission denied");
        return stopped ? 0 : 1;
    });
    EXPECT_TRUE(run.exit.ok());
}

// ttyS0 is a console by the console list and ttyS2 by its sysfs console flag, so the fallbacks for
// COM1 (ttyS0) and COM3 (ttyS2) are refused; COM2 still falls back to ttyS1.
TEST_F(ComMapTest, FallbackNeverNamesTheConsoleButAnEntryMay) {
    m_fake.set_consoles("tty0 ttyS0");
    m_fake.write("sys/class/tty/ttyS2/console", "Y\n");
    ComMap com_map(environment(std::nullopt), m_fake.roots());
    for (int com_number : {1, 3}) {
        Resolution resolution = com_map.resolve(com_number);
        EXPECT_EQ(resolution.failure, ResolveFailure::console_fallback) << com_number;
        EXPECT_EQ(resolution.path, "") << com_number;
        EXPECT_NE(resolution.problem.find("system console"), std::string::npos) << com_number;
    }
    EXPECT_EQ(com_map.resolve(2).path, m_fake.roots().dev + "/ttyS1");

    // A user entry may point at a console tty; COM1 then resolves to the entry's path, not to its
    // target.
    map(user(), 1, m_fake.roots().dev + "/ttyS0");
    Resolution mapped = com_map.resolve(1);
    EXPECT_EQ(mapped.failure, ResolveFailure::none);
    EXPECT_EQ(mapped.path, user() + "/com1");
}

} // namespace
} // namespace platform::comm
