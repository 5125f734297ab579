// What zelt-read says and how it ends when things go wrong: no port, no probe, a probe that
// hangs up, a port held by another program, a full disk, bad arguments; and what it documents.
#include "tests/tools/zelt-read/zelt_read_fixture.h"
#include "zelt_version.h"

#include <csignal>
#include <fstream>
#include <set>

namespace zelt_read_test {
namespace {

TEST_F(ZeltReadTest, ExitStatusAndMessageNameTheFailure) {
    // COM7 names a device that is not there.
    ASSERT_EQ(::symlink("/dev/zelt-read-none", m_folder.entry(7).c_str()), 0);
    const struct {
        const char* name;
        std::vector<std::string> sim; // empty: no simulator
        std::vector<std::string> arguments;
        int status;
        const char* err;       // a part of standard error
        const char* last_line; // a part of the last reading line
    } cases[] = {
        {"no such port", {}, {"--com", "7"}, 1, "zelt-read: COM7 (", ""},
        {"no such port among good ones",
         {"--temp", "25"},
         {"--com", "5,7"},
         1,
         "zelt-read: COM7 (",
         ""},
        {"no such device",
         {},
         {"--device", "/dev/zelt-read-none"},
         1,
         "zelt-read: /dev/zelt-read-none: ",
         ""},
        {"not a serial device",
         {},
         {"--device", "/etc/hostname"},
         1,
         "zelt-read: /etc/hostname: ",
         ""},
        {"silent probe", {"--silent"}, {}, 2, "zelt-read: COM5: no probe answered identify", ""},
        {"wrong identify byte", {"--wrong-id"}, {}, 2, "no probe answered identify", ""},
        // The hang-up comes halfway through the reply to the third command (the second
        // reading); the reading after it finds the device gone.
        {"probe hangs up",
         {"--hangup-after", "3"},
         {"-n", "3", "-i", "0"},
         3,
         "",
         "COM5  device gone"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<e2e::SimProcess> sim;
        if (!row.sim.empty()) {
            sim = std::make_unique<e2e::SimProcess>(m_folder.path(), 5, row.sim);
            ASSERT_TRUE(sim->wait_ready());
        }
        const RunResult run = run_zelt_read(row.arguments);
        EXPECT_EQ(run.exit_status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        const std::vector<std::string> lines = lines_of(run.out);
        if (*row.last_line != '\0') {
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines.back().find(row.last_line), std::string::npos) << run.out;
        } else {
            EXPECT_TRUE(lines.empty()) << run.out;
        }
    }
}

TEST_F(ZeltReadTest, PortHeldByAnotherProgramIsNamedAndLeftAlone) {
    start_sim(5, {"--temp", "25"});
    ZeltReadProcess holder({"-i", "0.1"});
    ASSERT_TRUE(holder.wait_out("77.0", 2));
    const RunResult second = run_zelt_read({});
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(lines_of(second.err).size(), 1u) << second.err;
    EXPECT_EQ(second.err.rfind("zelt-read: COM5 (", 0), 0u) << second.err;
    // The holder goes on reading.
    const int before = static_cast<int>(lines_of(holder.out()).size());
    EXPECT_TRUE(holder.wait_out("77.0", before + 2));
    holder.signal(SIGINT);
    EXPECT_EQ(holder.wait(), 0);
}

TEST_F(ZeltReadTest, FullDiskLeavesOnlyWholeLines) {
    start_sim(5, {"--temp", "25"});
    for (const char* format : {"text", "csv", "json"}) {
        SCOPED_TRACE(format);
        const std::string log = file(std::string("full.") + format);
        // A file size limit that falls inside the third or fourth line stands in for a full disk.
        ZeltReadProcess run({"-o", log, "-f", format, "-i", "0"}, Stdout::file, 300);
        EXPECT_EQ(run.wait(), 74);
        EXPECT_EQ(run.err().rfind("zelt-read: cannot write " + log + ": File too large\n", 0), 0u)
            << run.err();
        std::ifstream in(log, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.back(), '\n') << content;
        EXPECT_LT(content.size(), 300u);
    }
    const RunResult folder = run_zelt_read({"-o", m_folder.path()});
    EXPECT_EQ(folder.exit_status, 74);
    EXPECT_NE(folder.err.find("Is a directory"), std::string::npos) << folder.err;
}

TEST_F(ZeltReadTest, BadArgumentsExitWithUsageBeforeTouchingAPort) {
    start_sim(5, {"--temp", "25"});
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--com", "0"},
                                                      {"--interval", "soon"},
                                                      {"--format", "xml"},
                                                      {"--until", "never"},
                                                      {"--what"}}) {
        SCOPED_TRACE(arguments.front());
        const RunResult run = run_zelt_read(arguments);
        EXPECT_EQ(run.exit_status, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lines_of(run.err).size(), 2u) << run.err;
        EXPECT_EQ(run.err.rfind("zelt-read: ", 0), 0u) << run.err;
    }
    EXPECT_EQ(m_sims.front()->log().find("rx"), std::string::npos) << m_sims.front()->log();
}

TEST_F(ZeltReadTest, HelpVersionAndManualAgree) {
    const RunResult help = run_zelt_read({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"Usage: zelt-read", "Exit status:", "  64  bad arguments"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    const RunResult version = run_zelt_read({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, std::string("zelt-read ") + ZELT_VERSION_STRING + "\n");

    // Every long option of the help is in the manual page, and every exit status.
    std::ifstream source(ZELT_READ_MAN_SOURCE);
    const std::string manual((std::istreambuf_iterator<char>(source)),
                             std::istreambuf_iterator<char>());
    std::set<std::string> options;
    const std::regex long_option(R"((?:^|[ ,])(--[a-z]+))");
    for (const std::string& line : lines_of(help.out)) {
        if (line.rfind("  -", 0) != 0)
            continue;
        for (std::sregex_iterator it(line.begin(), line.end(), long_option), end; it != end; ++it)
            options.insert((*it)[1]);
    }
    EXPECT_GE(options.size(), 15u);
    for (const std::string& option : options)
        EXPECT_NE(manual.find("*" + option + "*"), std::string::npos) << option;
    for (const char* status : {"*0*", "*1*", "*2*", "*3*", "*64*", "*65*", "*66*", "*69*", "*74*"})
        EXPECT_NE(manual.find(std::string("\n") + status + "\n"), std::string::npos) << status;
}

} // namespace
} // namespace zelt_read_test
