// The program's command line: --help and --version answered without a dialog, anything else a
// usage error with 64; and zelt-gui itself answering so.
#include "ui/startup/command_line.h"

#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace ui {
namespace {

// One row of the parameterised test; exit_code is nullopt where the program should go on to a
// dialog, and err_has uses "" the same way as out_has.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments; // after the program name
    std::optional<int> exit_code;
    const char* out_has; // "" for nothing printed
    const char* err_has;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, AnswersOrLetsTheProgramGoOn) {
    const CommandLineCase& row = GetParam();
    const CommandLineTexts texts{"zelt-gui", "Talks to the probe.", "Exit codes: 0, 1, 64.",
                                 "1.0.0.1"};
    // argv[0] is a full path, so expectations such as "Usage: zelt-gui" only match if messages do
    // not print that path as the program name.
    std::vector<const char*> argv{"/usr/bin/zelt-gui"};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(answer_command_line(texts, static_cast<int>(argv.size()), argv.data(), out, err),
              row.exit_code);
    // An empty expectation means the stream must stay empty; otherwise the text need only appear
    // somewhere in it.
    if (*row.out_has == '\0')
        EXPECT_EQ(out.str(), "");
    else
        EXPECT_NE(out.str().find(row.out_has), std::string::npos) << out.str();
    if (*row.err_has == '\0')
        EXPECT_EQ(err.str(), "");
    else
        EXPECT_NE(err.str().find(row.err_has), std::string::npos) << err.str();
}

// help_after_another only requires "zelt-gui", which both the help and the version answer contain;
// stray_word and empty_word show that any plain word, even an empty one, is a usage error. The
// lambda turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"none", {}, std::nullopt, "", ""},
        CommandLineCase{"help", {"--help"}, 0, "Usage: zelt-gui", ""},
        CommandLineCase{"short_help", {"-h"}, 0, "Exit codes: 0, 1, 64.", ""},
        CommandLineCase{"help_after_another", {"--version", "--help"}, 0, "zelt-gui", ""},
        CommandLineCase{"version", {"--version"}, 0, "zelt-gui 1.0.0.1", ""},
        CommandLineCase{"unknown_option", {"--port=5"}, k_exit_usage, "", "zelt-gui: "},
        CommandLineCase{"stray_word", {"COM5"}, k_exit_usage, "", "--help"},
        CommandLineCase{"empty_word", {""}, k_exit_usage, "", "zelt-gui: "}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef ZELT_GUI_PROGRAM
TEST(ZeltGuiCommandLine, HelpPrintsUsageAndAnUnknownOptionIsAUsageError) {
    // Without a display or a terminal a dialog could not even start: the answers come first.
    const test_support::ProgramRun help = test_support::run_program(ZELT_GUI_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    // rfind at position 0 checks that the output starts with this text, which comes from the real
    // program's texts, not the ones used above.
    EXPECT_EQ(help.out.rfind("Talks to a Korvex-Zelt temperature probe", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Usage: zelt-gui [OPTIONS]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("64 bad command line"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const test_support::ProgramRun wrong =
        test_support::run_program(ZELT_GUI_PROGRAM, {"--no-such-option"});
    // The real program exits with the same k_exit_usage that answer_command_line returns, prints
    // nothing on standard output and begins its error with the program name.
    EXPECT_EQ(wrong.status, k_exit_usage);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err.rfind("zelt-gui: ", 0), 0u) << wrong.err;
}
#endif

} // namespace
} // namespace ui
