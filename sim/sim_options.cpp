// zelt-sim's command line, parsed with CLI11.
#include "sim/sim_options.h"

#include "platform/com_map/com_map.h"
#include "zelt_version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace sim {
namespace {

// EX_USAGE, the bad-command-line status of every tool here.
constexpr int k_usage_error = 64;

// Gives the value of one hex digit in either case, as 'B' gives 11, or -1 for any other character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// True only when the whole text is a number that fits: "12x" stops before the x, a sign or an
// empty text fails, and a value too large for unsigned sets an error.
bool parse_unsigned(std::string_view text, unsigned& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "PIECES:MS" of --split, with at least one piece.
std::string parse_split(const std::string& text, SimOptions& options) {
    // Splits at the first colon: "3:20" gives 3 pieces 20 ms apart, while "0:20", "3" and "3:" are
    // refused for a zero piece count, a missing colon and an empty gap.
    std::size_t colon = text.find(':');
    unsigned pieces = 0;
    unsigned gap = 0;
    if (colon == std::string::npos || !parse_unsigned(text.substr(0, colon), pieces) ||
        pieces == 0 || !parse_unsigned(std::string_view(text).substr(colon + 1), gap))
        return "bad --split, want PIECES:MS: " + text;
    // The options change only after both numbers pass.
    options.split_pieces = pieces;
    options.split_gap_ms = gap;
    return {};
}

// What the command line gives before it is checked and turned into options.
struct RawArguments {
    // Kept as text because parse_com_number takes either 5 or COM5.
    std::string com;
    std::string split;
    double temperature = 0;
    std::string ascii;
    std::string identity;
    bool no_pace = false;
};

// Options with no later check are bound straight into options; the rest land in raw, and
// parse_options turns them into options after the parse.
void add_options(CLI::App& app, SimOptions& options, RawArguments& raw) {
    app.add_option("--com", raw.com, "COM number of the entry, as 5 or COM5 (default 5)")
        ->type_name("N");
    app.add_option("--ports-dir", options.ports_dir,
                   "folder of COM entries (default: $COMLINK_PORTS)")
        ->type_name("DIR");
    auto* temp =
        app.add_option("--temp", raw.temperature, "temperature in degrees Celsius (default 23.5)")
            ->type_name("C");
    auto* script = app.add_option("--script", options.probe.temperatures,
                                  "temperatures answered in turn, cycled: C,C,...")
                       ->delimiter(',')
                       ->type_name("C");
    // With both given, CLI11 fails the parse, which parse_options reports as a usage error.
    temp->excludes(script);
    app.add_option("--ascii", raw.ascii, "fixed text reading (escapes \\0 \\r \\n \\xHH)")
        ->type_name("TEXT");
    app.add_option("--identity", raw.identity, "text after the 'T' of the identify reply");
    app.add_option("--delay", options.delay_ms, "pause before each reply")->type_name("MS");
    app.add_flag("--no-pace", raw.no_pace, "send replies at once, not at the 9600-baud line time");
    app.add_option("--split", raw.split, "send each reply in N pieces, MS apart")
        ->type_name("N:MS");
    app.add_flag("--silent", options.probe.silent, "answer nothing");
    app.add_flag("--wrong-id", options.probe.wrong_identify,
                 "answer the identify command with 't'");
    app.add_option("--id-extra", options.probe.identify_extra,
                   "N more bytes after the identify reply")
        ->type_name("N");
    app.add_option("--binary-extra", options.probe.binary_extra,
                   "N more bytes after each binary reading")
        ->type_name("N");
    app.add_option("--hangup-after", options.hangup_after,
                   "hang up halfway through the reply to the Nth command")
        ->type_name("N");
    app.add_option("--mute-after", options.mute_after,
                   "answer the first N commands, then nothing (a probe that hangs)")
        ->type_name("N");
    // Allows 0 to 3600000 ms, an hour at most; left unset it stays -1, so a hang-up ends the run.
    app.add_option("--return-after", options.return_after_ms,
                   "after hanging up, come back on the same entry MS later")
        ->check(CLI::Validator(CLI::Range(0, 3600000)).description(""))
        ->type_name("MS");
    app.add_option("--log", options.log_path, "append what is received and sent to FILE")
        ->type_name("FILE");
    app.add_flag("--watch-stdin", options.watch_stdin, "exit when standard input ends");
    app.add_flag("-v,--verbose", options.verbose,
                 "print what is received and sent, and the line settings");
}

} // namespace

// Walks the text once: a backslash with a known code becomes that byte, and with any other code
// the code itself is kept, so a doubled backslash gives one and \q gives q; a backslash as the
// last character stays.
std::string unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes.push_back(text[i]);
            continue;
        }
        char code = text[++i];
        switch (code) {
        case '0':
            bytes.push_back('\0');
            break;
        case 'r':
            bytes.push_back('\r');
            break;
        case 'n':
            bytes.push_back('\n');
            break;
        case 't':
            bytes.push_back('\t');
            break;
        case 'x':
            // Needs two hex digits after the x: "\x41" becomes A, while "\x4" or "\xg1" keeps the
            // backslash and x and copies what follows as plain text.
            if (i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
                bytes.push_back(
                    static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
                i += 2;
            } else {
                bytes += "\\x";
            }
            break;
        default:
            bytes.push_back(code);
            break;
        }
    }
    return bytes;
}

// Parses, then turns the raw values into options; exit_code stays empty only when every check
// passes, and each failure returns at once with the first problem found.
ParseResult parse_options(const std::vector<std::string>& arguments,
                          const char* environment_ports) {
    ParseResult result;
    SimOptions& options = result.options;
    RawArguments raw;

    CLI::App app("A simulated Korvex-Zelt probe on a pseudo-terminal, mapped as a COM port.",
                 "zelt-sim");
    app.set_version_flag("--version", std::string("zelt-sim ") + ZELT_VERSION_STRING);
    app.footer("Replies are sent only while the line runs at 9600 baud; at any other rate\n"
               "commands are logged and ignored. Exit codes: 0 stopped by a signal or the end\n"
               "of input, 1 the pty, the COM entry or the log could not be made, 64 bad command\n"
               "line.");
    add_options(app, options, raw);

    // Returns a copy of result that carries the usage exit code and a message pointing to --help.
    auto fail = [&](const std::string& message) {
        result.exit_code = k_usage_error;
        result.output = "zelt-sim: " + message + "\nRun with --help for more information.\n";
        return result;
    };
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::Success& success) {
        std::ostringstream out;
        std::ostringstream err;
        result.exit_code = app.exit(success, out, err);
        result.output = out.str();
        return result;
    } catch (const CLI::ParseError& error) {
        return fail(error.what());
    }

    options.pace = !raw.no_pace;
    // A single --temp replaces the script list with one value; the count checks keep the defaults
    // of options that were not given.
    if (app.count("--temp") != 0)
        options.probe.temperatures = {raw.temperature};
    if (app.count("--ascii") != 0)
        options.probe.ascii_text = unescape(raw.ascii);
    if (app.count("--identity") != 0)
        options.probe.identity = unescape(raw.identity);
    if (app.count("--com") != 0) {
        options.com_number = platform::comm::parse_com_number(raw.com);
        // A result of 0 is taken as out of range and stops the run.
        if (options.com_number == 0)
            return fail("COM number out of range: " + raw.com + " (1 to " +
                        std::to_string(platform::comm::k_max_com_number) + ")");
    }
    if (app.count("--split") != 0) {
        if (std::string problem = parse_split(raw.split, options); !problem.empty())
            return fail(problem);
    }
    // --ports-dir wins; COMLINK_PORTS is read only when that option is missing or empty.
    if (options.ports_dir.empty() && environment_ports != nullptr)
        options.ports_dir = environment_ports;
    if (options.ports_dir.empty()) {
        return fail("COMLINK_PORTS is not set; give --ports-dir DIR or set COMLINK_PORTS to a "
                    "folder for the COM entry");
    }
    // Any non-empty text from folder_text_problem refuses the folder.
    if (std::string problem = platform::comm::folder_text_problem(options.ports_dir);
        !problem.empty())
        return fail("no usable folder for the COM entry: " + problem);
    return result;
}

} // namespace sim
