// comlink-ports doctor: each reason a port cannot be used, for COM names and device paths.
#include "tests/tools/comlink-ports/comlink_ports_fixture.h"

#include <fstream>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tools::ports {
namespace {

TEST_F(ComlinkPortsTest, DoctorFindsEveryReasonAPortCannotBeUsed) {
    // COM5 reaches the FTDI pty through its by-id link, COM6 the modem held by PID 812, COM3 a
    // missing device, COM2 /dev/null, and COM18 lies past the GUI's range.
    map_entry(ports(), 5, by_id());
    map_entry(ports(), 6, dev("ttyACM0"));
    map_entry(ports(), 3, "/dev/ttyUSB7");
    map_entry(ports(), 2, dev("null"));
    map_entry(ports(), 18, dev("ttyUSB0"));
    // urandom is registered as a mem character device so that doctor on /dev/urandom finds a
    // device that is not a terminal.
    m_fake.add_char_device(makedev(1, 9), "urandom", "mem");
    Pty simulated; // a pty whose other end's program holds it, as zelt-sim does
    // Process 900 holds this pty open; the expected finding is only a warning, because a pty is
    // held by the program on its other end.
    m_fake.add_process(900, "zelt-sim", {simulated.path()});
    struct Row {
        std::string target;
        int code;
        std::string finding; // a line of the report
        std::string verdict; // the last line
    };
    // An empty finding always matches, so those rows are checked by exit code and verdict alone.
    const Row rows[] = {
        {"COM5", 0,
         "    device  " + m_ftdi.path() +
             ": FTDI USB adapter 0403:6001 serial A1B2C3 (FTDI "
             "FT232R USB UART)\n",
         "COM5 can be used.\n"},
        {"6", 1,
         "    map     entry " + ports() + "/com6 of the COMLINK_PORTS folder -> " + dev("ttyACM0") +
             "\n",
         "COM6 cannot be used: in use by PID 812 (ModemManager); ModemManager tries every new "
         "serial device as a modem"},
        {"COM3", 1, "  X device  " + ports() + "/com3: does not exist (a link to /dev/ttyUSB7)\n",
         "COM3 cannot be used: " + ports() + "/com3: does not exist"},
        {"COM2", 1, "",
         "COM2 cannot be used: " + ports() +
             "/com2: not a terminal device (a mem "
             "device)\n"},
        {"/dev/urandom", 1, "",
         "/dev/urandom cannot be used: /dev/urandom: not a terminal device (a mem device)\n"},
        {"COM1", 1, "  X map     no COM map entry, and " + dev("ttyS0") + " is the system console",
         "COM1 cannot be used: no COM map entry"},
        {"COM9", 1,
         "  X device  " + dev("ttyS8") +
             ": does not exist\n    mend    map the port to its "
             "device: comlink-ports map 9 DEVICE\n",
         "COM9 cannot be used: " + dev("ttyS8") + ": does not exist\n"},
        {"COM18", 0, "  ! number  Zelt GUI opens COM1 to COM16 only\n", "COM18 can be used.\n"},
        {dev("ttyS0"), 0, "  ! console it is the system console", dev("ttyS0") + " can be used.\n"},
        {simulated.path(), 0,
         "  ! in use  open in PID 900 (zelt-sim); a pseudo-terminal is held by the program on its "
         "other end\n",
         simulated.path() + " can be used.\n"},
    };
    for (const Row& row : rows) {
        CommandResult result = run({"doctor", row.target});
        EXPECT_EQ(result.code, row.code) << row.target << ":\n" << result.out << result.err;
        EXPECT_NE(result.out.find(row.finding), std::string::npos) << row.target << ":\n"
                                                                   << result.out;
        // Searching from size() - 2 skips the report's final newline and finds the one before the
        // last line: for "a\nb\n" last_line is 1 and verdict is "b\n".
        std::size_t last_line = result.out.rfind('\n', result.out.size() - 2);
        std::string verdict = result.out.substr(last_line == std::string::npos ? 0 : last_line + 1);
        // rfind at position 0 matches only at the start, so this checks that the verdict begins
        // with row.verdict; rows may leave out the verdict's tail.
        EXPECT_EQ(verdict.rfind(row.verdict, 0), 0u) << row.target << ":\n" << result.out;
    }
    // A bare device name is refused with 64, the same code the map tests expect for bad arguments.
    EXPECT_EQ(run({"doctor", "ttyUSB0"}).code, 64);
}

TEST_F(ComlinkPortsTest, DoctorGivesTheAdviceOfEachPermissionCase) {
    // A non-root user, uid and gid 4243, with no supplementary groups until a row sets them.
    m_credentials = {4243, 4243, {}};
    struct stat info {};
    ASSERT_EQ(stat(m_ftdi.path().c_str(), &info), 0);
    // The advice never sends anyone into root's group, so the device needs another one.
    if (info.st_gid == 0) {
        if (chown(m_ftdi.path().c_str(), static_cast<uid_t>(-1), 4242) != 0)
            GTEST_SKIP() << "the pty belongs to root's group and cannot be given another";
        info.st_gid = 4242;
    }
    // The fake dialout group takes the device's group id, so membership in dialout is what grants
    // access in every row.
    std::string group_id = std::to_string(info.st_gid);
    struct Row {
        const char* name;
        mode_t mode;
        std::string members;
        std::vector<gid_t> login_groups;
        std::string advice;
    };
    // The rows are: not listed in dialout; listed but missing from the login's groups; a 0600 mode
    // that shuts the group out; and all three conditions met.
    const Row rows[] = {
        {"not in the group",
         0660,
         "",
         {},
         "Permission denied: add your user to the dialout group (sudo usermod -aG dialout "
         "zuser), then log out and in again"},
        {"not in this login",
         0660,
         "zuser",
         {},
         "Permission denied: you are in the dialout group, but this login started before you "
         "were added; log out and in again, or run 'newgrp dialout'"},
        {"owner only",
         0600,
         "zuser",
         {info.st_gid},
         "Permission denied: the device is for its owner only"},
        {"allowed", 0660, "zuser", {info.st_gid}, ""},
    };
    for (const Row& row : rows) {
        // The mode is set on the real pty node, since access follows the device's actual
        // permissions.
        ASSERT_EQ(chmod(m_ftdi.path().c_str(), row.mode), 0);
        m_credentials.groups = row.login_groups;
        // Both files are rewritten for every row so that the dialout member list matches that row.
        m_fake.write("etc/passwd", "root:x:0:0::/root:/bin/sh\nzuser:x:4243:4243::/:/bin/sh\n");
        m_fake.write("etc/group", "root:x:0:\ndialout:x:" + group_id + ":" + row.members + "\n");
        CommandResult result = run({"doctor", dev("ttyUSB0")});
        // An empty advice marks the row where access succeeds, checked by exit code 0 and the
        // read-and-write line.
        if (row.advice.empty()) {
            EXPECT_EQ(result.code, 0) << row.name << ":\n" << result.out;
            EXPECT_NE(result.out.find("you may read and write it"), std::string::npos) << row.name;
        } else {
            EXPECT_EQ(result.code, 1) << row.name;
            EXPECT_NE(result.out.find("  X access  " + row.advice), std::string::npos)
                << row.name << ":\n"
                << result.out;
        }
    }
}

TEST_F(ComlinkPortsTest, DoctorStopsAtAnUnusableComlinkPorts) {
    // The newline makes the folder value hold a control character, which doctor must refuse before
    // looking up COM5.
    m_environment.ports = "/tmp/a\nb";
    CommandResult result = run({"doctor", "COM5"});
    EXPECT_EQ(result.code, 1);
    // The first newline in the report comes right before the verdict, so the report is exactly two
    // lines: the complaint, then the verdict.
    EXPECT_EQ(result.out.find('\n'), result.out.find("\nCOM5 cannot be used")) << "one line each";
    // The message shows the newline escaped as \n rather than breaking the line.
    EXPECT_NE(result.out.find("COMLINK_PORTS (/tmp/a\\nb) is not a usable folder: it holds a "
                              "control character"),
              std::string::npos)
        << result.out;
}

} // namespace
} // namespace tools::ports
