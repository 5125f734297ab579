// The program's command line: --help and --version answered before any front end starts,
// anything else refused as a usage error.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace ui {

// What --help and --version print for a program.
struct CommandLineTexts {
    std::string program;     // "zelt-gui"
    std::string description; // the paragraph under the usage line
    std::string footer;      // environment and exit codes, after the options
    std::string version;     // "1.0.0.1"
};

// The exit code for a command line that cannot be understood (sysexits' EX_USAGE).
inline constexpr int k_exit_usage = 64;

// Answers --help (-h) and --version on out with exit code 0, and any other argument with one
// line on err and k_exit_usage; nothing when there are no arguments and the program goes on.
std::optional<int> answer_command_line(const CommandLineTexts& texts, int argc,
                                       const char* const* argv, std::ostream& out,
                                       std::ostream& err);

} // namespace ui
