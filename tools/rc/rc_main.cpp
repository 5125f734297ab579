// zelt-rc: compiles a resource script into a C++ source file of constexpr tables.
//   zelt-rc SCRIPT.rc -o OUT.cpp --function NAME [-I DIR]...
#include "tools/rc/rc_compiler.h"
#include "tools/rc/rc_generator.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// EX_USAGE, the bad-command-line status of every tool here.
constexpr int k_exit_usage = 64;

} // namespace

// The process exits with 0 on success, 1 when the script cannot be read, the compile fails or the
// output cannot be written, 64 for a bad command line, and the CLI library's own status for
// --help.
int main(int argc, char** argv) {
    CLI::App cli{"Compiles a resource script into C++ tables of its resources.", "zelt-rc"};
    std::string input, output, function_name;
    std::vector<std::string> include_dirs;
    cli.add_option("script", input, "the resource script (.rc)")->required();
    cli.add_option("-o,--output", output, "the C++ source to write")->required();
    cli.add_option("--function", function_name, "the name of the function that returns them")
        ->required();
    cli.add_option("-I", include_dirs, "a folder searched for #include and ICON files");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& success) {
        return cli.exit(success);
    } catch (const CLI::ParseError& error) {
        cli.exit(error);
        // The CLI library prints the parse error, but the tool returns its own usage status
        // instead of the library's code.
        return k_exit_usage;
    }

    const auto text = tools::rc::read_disk_file(input);
    if (!text) {
        // errno is read right after the failed open inside read_disk_file, so the message carries
        // the system's reason.
        std::fprintf(stderr, "%s: cannot read: %s\n", input.c_str(), std::strerror(errno));
        return 1;
    }
    // The same disk reader serves the #include and ICON files, so they are looked up relative to
    // the script's folder and then each -I folder.
    const auto result = tools::rc::compile(*text, input, tools::rc::read_disk_file, include_dirs);
    if (!result.module) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    // Only '/' is treated as a separator here; script_name is used only in the header comment of
    // the generated file.
    const auto slash = input.find_last_of('/');
    const std::string script_name = slash == std::string::npos ? input : input.substr(slash + 1);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << tools::rc::generate_source(*result.module, function_name, script_name);
    // The stream is checked after writing, so a failed open and a failed write both give this
    // error; whatever part was written stays in the file.
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", output.c_str());
        return 1;
    }
    return 0;
}
