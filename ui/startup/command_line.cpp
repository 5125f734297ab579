// The command line, read with CLI11.
#include "ui/startup/command_line.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace ui {

std::optional<int> answer_command_line(const CommandLineTexts& texts, int argc,
                                       const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
    // Only the program name, or no argv at all, means the program goes on and no parser is built.
    if (argc <= 1 || argv == nullptr)
        return std::nullopt;
    CLI::App app(texts.description, texts.program);
    app.set_version_flag("--version", texts.program + " " + texts.version);
    app.footer(texts.footer);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed;
    // argv[0] is left out, and a null argument is passed as an empty string.
    for (int i = argc - 1; i >= 1; --i)
        reversed.emplace_back(argv[i] != nullptr ? argv[i] : "");
    try {
        app.parse(reversed);
    } catch (const CLI::Success& success) {
        app.exit(success, out, err);
        return 0;
    } catch (const CLI::ParseError& error) {
        err << texts.program << ": " << error.what() << "\nRun with --help for more information.\n";
        return k_exit_usage;
    }
    return std::nullopt;
}

} // namespace ui
