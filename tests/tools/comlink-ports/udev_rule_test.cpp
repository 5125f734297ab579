// comlink-ports udev-rule: the rule that matches the adapter, for USB and for a UART.
#include "tests/tools/comlink-ports/comlink_ports_fixture.h"

#include "tools/comlink-ports/udev_rule_command.h"

namespace tools::ports {
namespace {

// Returns output from the first SUBSYSTEM== to its end, or an empty string when there is none.
// Because the test compares this to the rule plus one newline, the rule must also be the last
// thing printed.
std::string rule_line(const std::string& output) {
    std::size_t start = output.find("SUBSYSTEM==");
    return start == std::string::npos ? "" : output.substr(start);
}

// The same rule must come out whether the device is named directly or through the by_id() link. A
// USB adapter is matched by vendor and product, plus its serial when it has one; a UART is matched
// by its kernel name.
TEST_F(ComlinkPortsTest, UdevRuleMatchesTheAdapterAndGivesItAStableName) {
    struct Row {
        std::string device;
        std::string match;
        std::string comment;
    };
    const Row rows[] = {
        {dev("ttyUSB0"),
         "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A1B2C3\"",
         "# COM5: FTDI USB adapter 0403:6001 serial A1B2C3 (FTDI FT232R USB UART), now " +
             dev("ttyUSB0")},
        {by_id(),
         "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A1B2C3\"",
         "# COM5: FTDI USB adapter"},
        {dev("ttyACM0"), "ATTRS{idVendor}==\"2341\", ATTRS{idProduct}==\"0043\"",
         "# This adapter has no serial number: the rule matches every adapter of this model."},
        {dev("ttyS0"), "KERNEL==\"ttyS0\"", "# COM5: 16550A UART, now " + dev("ttyS0")},
    };
    for (const Row& row : rows) {
        CommandResult result = run({"udev-rule", "5", row.device});
        EXPECT_EQ(result.code, 0) << row.device << ": " << result.err;
        EXPECT_EQ(rule_line(result.out),
                  "SUBSYSTEM==\"tty\", " + row.match +
                      ", SYMLINK+=\"comlink-com5\", GROUP=\"dialout\", MODE=\"0660\", "
                      "ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n")
            << row.device;
        EXPECT_NE(result.out.find(row.comment), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("#   comlink-ports map 5 /dev/comlink-com5\n"),
                  std::string::npos);
    }
}

// A pseudo-terminal with no adapter behind it, a device that is not a terminal, and a name without
// a path all give exit code 1 and print nothing on standard output.
TEST_F(ComlinkPortsTest, UdevRuleRefusesWhatHasNoIdentity) {
    Pty bare;
    for (const std::string& device : {bare.path(), dev("null"), std::string("ttyUSB0")}) {
        CommandResult result = run({"udev-rule", "5", device});
        EXPECT_EQ(result.code, 1) << device;
        EXPECT_EQ(result.out, "") << device;
    }
    // Worked case: in A"1*\b c, the quote, the star and the backslash each become one ?, while
    // letters, digits and the space stay as they are.
    EXPECT_EQ(udev_pattern("A\"1*\\b c"), "A?1??b c");
}

} // namespace
} // namespace tools::ports
