// comlink-ports list: devices with the names users know, and the entries of every COM folder.
#include "tests/tools/comlink-ports/comlink_ports_fixture.h"

#include <filesystem>
#include <fstream>

namespace tools::ports {
namespace {

TEST_F(ComlinkPortsTest, ListShowsEachDeviceWithWhatMattersToAUser) {
    CommandResult listed = run({"list"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.err, "");
    // Each entry is matched as a substring, so the order of devices is not checked, but each
    // entry's lines must follow one another as written.
    const std::string expected[] = {
        "  " + dev("ttyACM0") + "  CDC-ACM modem  2341:0043 (Arduino Uno)\n",
        "      in use  by PID 812 (ModemManager); ModemManager tries every new serial device",
        "  " + dev("ttyS0") + "  16550A UART  (the system console)\n",
        "  " + dev("ttyUSB0") +
            "  FTDI USB adapter  0403:6001 serial A1B2C3 (FTDI FT232R USB "
            "UART)\n      by-id   " +
            by_id() + "\n      access  ",
    };
    for (const std::string& line : expected)
        EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\nin:\n" << listed.out;
    // ttyS1 has no node in the fixture, and list leaves out a serial slot with no UART behind it.
    EXPECT_EQ(listed.out.find("ttyS1"), std::string::npos) << "a ttyS slot without a UART";
    // Running with no arguments must print exactly what list prints.
    EXPECT_EQ(run({}).out, listed.out) << "list is the default";
}

TEST_F(ComlinkPortsTest, ListShowsEveryFolderInLookupOrderAndWhatEachEntryDoes) {
    // COM2 is mapped in both the ports and the user folders, so the user entry must be reported as
    // unused.
    map_entry(ports(), 2, dev("ttyUSB0"));
    map_entry(user(), 2, dev("ttyACM0"));
    map_entry(user(), 5, by_id());
    map_entry(system(), 17, "/dev/gone");
    // A target holding an escape character and a newline must be printed with \x1b and \n spelled
    // out, so it cannot colour or split the listing.
    map_entry(user(), 8, "/tmp/\x1b[31mred\n");
    // An upper-case COM7 link is made directly, since map_entry always writes lower case; list
    // must report it as ignored.
    std::filesystem::create_symlink(dev("ttyS0"), user() + "/COM7");
    CommandResult listed = run({"list"});
    // Matching starts at the COM map section, so device lines earlier in the output cannot satisfy
    // these checks.
    std::string map = listed.out.substr(listed.out.find("COM map"));
    const std::string expected[] = {
        "  COMLINK_PORTS  " + ports() + "\n    COM2  -> " + dev("ttyUSB0") + "  (" + m_ftdi.path() +
            ")\n",
        "  user           " + user() + "\n    COM2  -> " + dev("ttyACM0") + "  (" + m_modem.path() +
            ")  (not used: the COMLINK_PORTS folder maps COM2 first)\n",
        "    COM5  -> " + by_id() + "  (" + m_ftdi.path() + ")\n",
        "    COM8  -> /tmp/\\x1b[31mred\\n  (missing)\n",
        "    ignored COM7: entry names are lower case (com7)\n",
        "  system         " + system() +
            "\n    COM17  -> /dev/gone  (missing)  (Zelt GUI opens COM1 to COM16)\n",
    };
    for (const std::string& line : expected)
        EXPECT_NE(map.find(line), std::string::npos) << line << "\nin:\n" << map;
}

TEST_F(ComlinkPortsTest, ListTellsAnUnusableComlinkPortsFolder) {
    std::string file = (m_temp.path() / "a-file").string();
    // A regular file stands in the COMLINK_PORTS folder's place.
    std::ofstream(file) << "x";
    m_environment.ports = file;
    CommandResult listed = run({"list"});
    // list still exits 0 while it reports the unusable folder; doctor, in contrast, stops with 1.
    EXPECT_EQ(listed.code, 0);
    EXPECT_NE(listed.out.find("  COMLINK_PORTS  COMLINK_PORTS (" + file +
                              ") is not a usable folder: it is not a folder"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("Every COM port fails to open until this is mended."),
              std::string::npos);
}

} // namespace
} // namespace tools::ports
