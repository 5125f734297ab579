// comlink-ports map and unmap: what is refused and never written, the by-id name, the notes,
// the folders written, and an entry the library then opens.
#include "tests/tools/comlink-ports/comlink_ports_fixture.h"
#include "platform/port_info/open_report.h"
#include "platform/win32/windows.h"
#include "tests/support/scoped_env.h"

#include <filesystem>
#include <unistd.h>

namespace tools::ports {
namespace {

namespace fs = std::filesystem;

// Each refused command must print nothing on standard output and leave the ports folder empty.
TEST_F(ComlinkPortsTest, MapRefusesWhatIsNoPortAndWritesNothing) {
    struct Row {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    // Device problems exit with 1, and malformed arguments exit with 64.
    const Row rows[] = {
        {{"map", "5", "ttyUSB0"},
         1,
         "give the device's whole path, not ttyUSB0 (did you mean " + dev("ttyUSB0") + "?)"},
        {{"map", "6", "/dev/does-not-exist"}, 1, "/dev/does-not-exist: does not exist"},
        {{"map", "7", "/etc/passwd"}, 1, "/etc/passwd: not a terminal device (a regular file)"},
        {{"map", "7", "/etc"}, 1, "/etc: not a terminal device (a folder)"},
        {{"map", "7", dev("null")}, 1, dev("null") + ": not a terminal device (a mem device)"},
        {{"map", "7", "/dev/ptmx"}, 1, "/dev/ptmx: not a port: the pseudo-terminal multiplexer"},
        {{"map", "0", dev("ttyUSB0")}, 64, "not a COM number: 0 (1 to 9999, as 5 or COM5)"},
        {{"map", "LPT1", dev("ttyUSB0")}, 64, "not a COM number: LPT1"},
        {{"map", "5"}, 64, "DEVICE is required"},
    };
    for (const Row& row : rows) {
        CommandResult result = run(row.arguments);
        // The printed argument vector names the row in each failure message.
        std::string name = testing::PrintToString(row.arguments);
        EXPECT_EQ(result.code, row.code) << name;
        EXPECT_NE(result.err.find(row.message), std::string::npos) << name << ": " << result.err;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_TRUE(fs::is_empty(ports())) << name;
    }
}

TEST_F(ComlinkPortsTest, MapStoresTheByIdNameAndTheLibraryOpensIt) {
    CommandResult mapped = run({"map", "COM5", dev("ttyUSB0")});
    ASSERT_EQ(mapped.code, 0) << mapped.err;
    // The entry stores the by-id link, not the /dev/ttyUSB0 path that was given.
    EXPECT_EQ(entry(ports(), 5), by_id());
    EXPECT_EQ(mapped.out, "COM5 -> " + by_id() + " (" + m_ftdi.path() + ")\n  entry " + ports() +
                              "/com5\n  by its /dev/serial/by-id name, so a replugged adapter "
                              "keeps COM5\n");

    // The library finds the folder through COMLINK_PORTS in the process environment; ScopedEnv
    // restores the earlier value when the test ends.
    test_support::ScopedEnv ports_variable("COMLINK_PORTS", ports());
    // The C string is \\.\COM5, which the library resolves through the com5 entry just written.
    HANDLE handle = CreateFileA("\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << platform::comm::last_open_failure();
    DWORD written = 0;
    // A byte written on COM5 should arrive at the FTDI pty's master end.
    EXPECT_TRUE(WriteFile(handle, "B", 1, &written, nullptr));
    char byte = 0;
    // The master is non-blocking, so the read is retried up to 5000 times, 1 ms apart, for about 5
    // s until the byte arrives.
    for (int tries = 0; tries < 5000 && ::read(m_ftdi.master(), &byte, 1) != 1; ++tries)
        ::usleep(1000);
    EXPECT_EQ(byte, 'B');
    CloseHandle(handle);
}

TEST_F(ComlinkPortsTest, MapKeepsAStableNameTheUserGave) {
    // comlink-com5 is a link of the user's own; both it and the by-id path must be stored as
    // given, with no by-id note.
    m_fake.link("dev/comlink-com5", dev("ttyUSB0"));
    for (const std::string& stable : {dev("comlink-com5"), by_id()}) {
        CommandResult mapped = run({"map", "5", stable});
        EXPECT_EQ(mapped.code, 0) << mapped.err;
        EXPECT_EQ(entry(ports(), 5), stable);
        EXPECT_EQ(mapped.out.find("by-id name"), std::string::npos) << mapped.out;
    }
}

TEST_F(ComlinkPortsTest, MapNotesWhatAUserShouldKnow) {
    struct Row {
        std::vector<std::string> arguments;
        std::string note;
    };
    const Row rows[] = {
        {{"map", "17", dev("ttyACM0")}, "note: Zelt GUI opens COM1 to COM16 only\n"},
        {{"map", "1", dev("ttyS0")},
         "note: " + m_uart.path() +
             " is the system console: the kernel writes its messages "
             "there\n"},
        {{"map", "4", dev("ttyACM0")}, "  replaces -> " + dev("ttyS0") + "\n"},
    };
    // An existing COM4 entry makes the COM4 row report what it replaces.
    map_entry(ports(), 4, dev("ttyS0"));
    for (const Row& row : rows) {
        CommandResult result = run(row.arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.out.find(row.note), std::string::npos) << result.out;
    }
    // In the fixture only ttyUSB0 has a by-id link, so COM17 keeps the path as given.
    EXPECT_EQ(entry(ports(), 17), dev("ttyACM0")) << "no by-id name: the path as given";
}

TEST_F(ComlinkPortsTest, MapWritesTheFirstFolderOrTheSystemOne) {
    // With COMLINK_PORTS unset, map writes to the user folder and creates it.
    m_environment.ports.reset();
    CommandResult mapped = run({"map", "5", dev("ttyACM0")});
    EXPECT_EQ(mapped.code, 0) << mapped.err;
    EXPECT_EQ(entry(user(), 5), dev("ttyACM0")) << "the user folder is made when missing";

    // --system writes the system folder even though the user folder already maps COM5, and it
    // notes that the user entry wins.
    CommandResult system_map = run({"map", "5", "--system", dev("ttyUSB0")});
    EXPECT_EQ(system_map.code, 0) << system_map.err;
    EXPECT_EQ(entry(system(), 5), by_id());
    EXPECT_NE(system_map.out.find("note: the user folder " + user() +
                                  " maps COM5 first, so this entry is not used"),
              std::string::npos)
        << system_map.out;

    // A COMLINK_PORTS folder that does not exist is refused rather than created.
    m_environment.ports = (m_temp.path() / "missing").string();
    CommandResult refused = run({"map", "6", dev("ttyACM0")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("it does not exist"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(m_temp.path() / "missing"));
}

TEST_F(ComlinkPortsTest, MapTellsWhenTheUserCannotOpenTheDeviceYet) {
    // A non-root user and a 0600 device: map still succeeds, exiting 0, but notes that the device
    // cannot be opened yet.
    m_credentials = {4243, 4243, {}};
    ASSERT_EQ(chmod(m_modem.path().c_str(), 0600), 0);
    CommandResult mapped = run({"map", "6", dev("ttyACM0")});
    EXPECT_EQ(mapped.code, 0);
    EXPECT_NE(mapped.out.find("note: you cannot open it yet: Permission denied: the device is "
                              "for its owner only"),
              std::string::npos)
        << mapped.out;
}

TEST_F(ComlinkPortsTest, UnmapRemovesAndSaysWhatCOMnOpensNow) {
    map_entry(ports(), 5, dev("ttyUSB0"));
    // COM5 is in both the ports and the system folders; removing the ports entry leaves the system
    // one in force.
    map_entry(system(), 5, dev("ttyACM0"));
    CommandResult removed = run({"unmap", "5"});
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(removed.out, "COM5 removed from " + ports() + " (it pointed to " + dev("ttyUSB0") +
                               ")\n  COM5 now opens " + system() +
                               "/com5 from the system folder\n");
    EXPECT_FALSE(fs::is_symlink(ports() + "/com5"));

    // A second unmap fails and names the folder COM5 now comes from.
    CommandResult again = run({"unmap", "5"});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "comlink-ports: COM5 has no entry in " + ports() +
                             "; it comes from the system folder " + system() + "\n");

    // A folder named com6 is not a link, so unmap refuses and leaves it in place.
    fs::create_directories(ports() + "/com6");
    CommandResult folder = run({"unmap", "6"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_TRUE(fs::is_directory(ports() + "/com6"));
    // --system removes the entry from the system folder instead.
    EXPECT_EQ(run({"unmap", "5", "--system"}).code, 0);
    EXPECT_FALSE(fs::is_symlink(system() + "/com5"));
}

} // namespace
} // namespace tools::ports
