// What opening refuses, and the line that says why: devices that are not ports, an unusable
// COMLINK_PORTS, the console behind the /dev/ttyS fallback, control characters in link
// targets, the three permission cases and a port in use. Whatever is refused is never opened
// or written.
#include "tests/support/device_holder.h"
#include "tests/support/fake_system.h"
#include "tests/support/mapped_pty.h"
#include "tests/support/open_watch.h"
#include "platform/port_info/open_report.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform::comm {
namespace {

using namespace std::chrono_literals;
using test_support::FakeSystem;
using test_support::MappedPty;
using test_support::OpenWatch;
using test_support::ScopedEnv;
using test_support::ScopedSystemRoots;
using test_support::TempFolder;
namespace fs = std::filesystem;

HANDLE open_name(const std::string& name) {
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// Opens `name`, expects a refusal with `error`, and returns the line it reported through
// last_open_failure, checked to be exactly one line; the library itself prints nothing.
std::string refused_line(const std::string& name, DWORD error) {
    ::testing::internal::CaptureStderr();
    HANDLE handle = open_name(name);
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << name;
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    EXPECT_EQ(GetLastError(), error) << name;
    EXPECT_EQ(printed, "") << name;
    const std::string line = last_open_failure();
    EXPECT_FALSE(line.empty()) << name;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 0) << line;
    return line;
}

std::string com_name(int com_number) {
    return "\\\\.\\COM" + std::to_string(com_number);
}

speed_t line_speed(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    return cfgetospeed(&settings);
}

// A device node of our own with the numbers of a real device: inotify on it sees only opens
// made through it. Needs root; null when nodes cannot be made here.
std::optional<std::string> private_node(const TempFolder& folder, const char* name,
                                        unsigned device_major, unsigned device_minor) {
    std::string path = (folder.path() / name).string();
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(device_major, device_minor)) != 0)
        return std::nullopt;
    return path;
}

TEST(OpenRefusal, DevicesThatAreNoPortsAreNeverOpened) {
    TempFolder nodes;
    struct Row {
        const char* name;
        unsigned device_major;
        unsigned device_minor;
        const char* reason;
    };
    const Row rows[] = {
        {"urandom", 1, 9, "not a terminal device (a mem device)"},
        {"full", 1, 7, "not a terminal device (a mem device)"},
        {"ptmx", 5, 2, "not a port: the pseudo-terminal multiplexer makes a new pty at every open"},
        {"tty", 5, 0, "not a port: /dev/tty is the terminal of whoever opens it"},
    };
    for (const Row& row : rows) {
        std::optional<std::string> node =
            private_node(nodes, row.name, row.device_major, row.device_minor);
        if (!node)
            GTEST_SKIP() << "device nodes need root";
        OpenWatch watch(*node);
        std::string line = refused_line(*node, ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(line, *node + ": " + row.reason);
        EXPECT_FALSE(watch.touched()) << row.name;
    }
}

TEST(OpenRefusal, RealNonTerminalsByPathAndByEntry) {
    EXPECT_EQ(refused_line("/dev/urandom", ERROR_FILE_NOT_FOUND),
              "/dev/urandom: not a terminal device (a mem device)");
    test_support::PortsFolder folder;
    fs::create_symlink("/dev/ptmx", folder.entry(40));
    std::string line = refused_line(com_name(40), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(line.rfind("COM40 (" + folder.entry(40) + " -> /dev/ptmx): not a port", 0), 0u)
        << line;
}

TEST(OpenRefusal, LinkTargetsWithControlCharactersStayOnOneEscapedLine) {
    test_support::PortsFolder folder;
    std::string target = "/tmp/\x1b[2J\x1b[31mred\nsecond line\x9b\xff";
    fs::create_symlink(target, folder.entry(41));
    std::string line = refused_line(com_name(41), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(line, "COM41 (" + folder.entry(41) +
                        " -> /tmp/\\x1b[2J\\x1b[31mred\\nsecond line\\x9b\\xff): No such file or "
                        "directory: the entry points to /tmp/\\x1b[2J\\x1b[31mred\\nsecond "
                        "line\\x9b\\xff, which does not exist (unplugged, or the program that made "
                        "the entry has gone)");
}

// A fake tree whose /dev/ttyS<n> are ptys of the test, so that a wrong fallback would be seen.
class FallbackTest : public ::testing::Test {
protected:
    FallbackTest()
        : m_home("HOME", std::nullopt), m_config_home("XDG_CONFIG_HOME", std::nullopt), m_pty(39),
          m_roots(m_fake.roots()) {
        for (const char* name : {"ttyS0", "ttyS4"})
            m_fake.add_node(name, m_pty.slave_path());
        m_fake.set_consoles("tty0 ttyS0");
        m_speed = line_speed(m_pty.slave());
    }
    // The pty was not opened, nothing reached it, and its settings are as they were.
    void expect_untouched(OpenWatch& watch) {
        EXPECT_FALSE(watch.touched());
        EXPECT_EQ(m_pty.read_master(1, 20ms), "");
        EXPECT_EQ(line_speed(m_pty.slave()), m_speed);
    }

    ScopedEnv m_home;
    ScopedEnv m_config_home;
    FakeSystem m_fake;
    MappedPty m_pty;
    ScopedSystemRoots m_roots;
    speed_t m_speed = 0;
};

TEST_F(FallbackTest, UnusableComlinkPortsStopsTheLookup) {
    TempFolder temp;
    std::string file = (temp.path() / "file").string();
    std::ofstream(file) << "x";
    const std::string values[] = {file, (temp.path() / "missing").string(),
                                  "/" + std::string(5000, 'p'), temp.path().string() + "\n/etc"};
    for (const std::string& value : values) {
        ScopedEnv ports("COMLINK_PORTS", value);
        OpenWatch watch(m_pty.slave_path());
        std::string line = refused_line(com_name(5), ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(line.rfind("COM5: COMLINK_PORTS (", 0), 0u) << line;
        EXPECT_LT(line.size(), 400u);
        expect_untouched(watch);
    }
}

TEST_F(FallbackTest, ConsoleIsOpenedOnlyThroughAnEntry) {
    OpenWatch watch(m_pty.slave_path());
    std::string line = refused_line(com_name(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(
        line.rfind("COM1: no COM map entry, and " + m_fake.dev("ttyS0") + " is the system console",
                   0),
        0u)
        << line;
    expect_untouched(watch);

    fs::create_symlink(m_fake.dev("ttyS0"), m_pty.folder().entry(1));
    HANDLE handle = open_name(com_name(1));
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << last_open_failure();
    CloseHandle(handle);
}

TEST_F(FallbackTest, MissingFallbackSaysHowToMapThePort) {
    std::string line = refused_line(com_name(7), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(line, "COM7 (" + m_fake.dev("ttyS6") +
                        "): No such file or directory: COM7 has no entry in the COM map "
                        "(comlink-ports map 7 DEVICE makes one)");
}

TEST(OpenRefusal, InUseNamesTheHolderAndAdvisesOnKnownOnes) {
    MappedPty pty(42);
    HANDLE first = pty.open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    std::string line = refused_line(com_name(42), ERROR_ACCESS_DENIED);
    EXPECT_NE(line.find("in use by this program: the port is still open in it"), std::string::npos)
        << line;
    EXPECT_EQ(line.find("PID"), std::string::npos) << line;

    struct Row {
        const char* process;
        const char* advice;
    };
    const Row rows[] = {
        {"ModemManager", "; ModemManager tries every new serial device as a modem"},
        {"brltty", "; brltty, the braille display driver, claims some USB serial adapters"},
        {"minicom", ""},
    };
    for (const Row& row : rows) {
        FakeSystem fake;
        fake.add_process(812, row.process, {"/dev/null", pty.slave_path()});
        ScopedSystemRoots roots(fake.roots());
        line = refused_line(com_name(42), ERROR_ACCESS_DENIED);
        EXPECT_NE(line.find(std::string("in use by PID 812 (") + row.process + ")" + row.advice),
                  std::string::npos)
            << line;
    }
    CloseHandle(first);
}

// Another process holds the port and this one fails to open it: the line names that process
// alone, since this one keeps no descriptor on the device once the open has failed.
TEST(OpenRefusal, InUseListsOtherProcessesOnly) {
    MappedPty pty(43);
    test_support::DeviceHolder holder(pty.slave_path());
    ASSERT_TRUE(holder.holding());
    std::string line = refused_line(com_name(43), ERROR_ACCESS_DENIED);
    EXPECT_NE(line.find("in use by PID " + std::to_string(holder.pid()) + " ("), std::string::npos)
        << line;
    EXPECT_EQ(line.find("PID " + std::to_string(getpid())), std::string::npos) << line;
    EXPECT_EQ(line.find("this program"), std::string::npos) << line;
}

// The permission cases need a real refusal, so a child process gives up root and opens a pty
// whose owner, group and mode the row sets. The account files are fake.
class PermissionTest : public ::testing::Test {
protected:
    static constexpr uid_t k_user = 4243;
    static constexpr gid_t k_dialout = 4242;

    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to become another user";
        m_fake.write("etc/passwd", "root:x:0:0::/root:/bin/sh\nzuser:x:4243:4243::/:/bin/sh\n");
    }
    // The line the child's open reported; empty when it opened.
    std::string open_as_user(const MappedPty& pty, std::vector<gid_t> groups) {
        ScopedSystemRoots roots(m_fake.roots());
        const test_support::ForkedRun run = test_support::run_forked([&](int report) {
            set_open_report_hook([](const char*) {}); // the parent prints what it needs
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(k_user) != 0 ||
                setuid(k_user) != 0)
                return 3;
            HANDLE handle = open_name(pty.slave_path());
            std::string line = handle == INVALID_HANDLE_VALUE ? last_open_failure() : "";
            return write(report, line.data(), line.size()) < 0 ? 4 : 0;
        });
        EXPECT_TRUE(run.exit.ok());
        const std::string& line = run.report;
        return line;
    }

    FakeSystem m_fake;
};

TEST_F(PermissionTest, EachCaseGetsItsOwnAdvice) {
    struct Row {
        const char* name;
        mode_t mode;
        const char* dialout_members;
        std::vector<gid_t> login_groups;
        const char* advice; // empty: the open succeeds
    };
    const Row rows[] = {
        {"not in the group",
         0660,
         "",
         {},
         "Permission denied: add your user to the dialout group (sudo usermod -aG dialout "
         "zuser), then log out and in again"},
        {"in the group, not in this login",
         0660,
         "zuser",
         {},
         "Permission denied: you are in the dialout group, but this login started before you "
         "were added; log out and in again, or run 'newgrp dialout'"},
        {"owner only",
         0600,
         "zuser",
         {k_dialout},
         "Permission denied: the device is for its owner only (root:dialout 0600); a udev rule "
         "can give it to the dialout group (comlink-ports udev-rule prints one)"},
        {"in the group and in this login", 0660, "zuser", {k_dialout}, ""},
    };
    for (const Row& row : rows) {
        MappedPty pty(43);
        ASSERT_EQ(chown(pty.slave_path().c_str(), 0, k_dialout), 0);
        ASSERT_EQ(chmod(pty.slave_path().c_str(), row.mode), 0);
        m_fake.write("etc/group", std::string("root:x:0:\ndialout:x:4242:") + row.dialout_members +
                                      "\nzuser:x:4243:\n");
        std::string line = open_as_user(pty, row.login_groups);
        std::string advice = row.advice;
        EXPECT_EQ(line, advice.empty() ? "" : pty.slave_path() + ": " + advice) << row.name;
        EXPECT_EQ(pty.read_master(1, 20ms), "") << row.name;
    }
}

} // namespace
} // namespace platform::comm
