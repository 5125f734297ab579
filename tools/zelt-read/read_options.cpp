// The command line of zelt-read, parsed with CLI11.
#include "tools/zelt-read/read_options.h"

#include "platform/port_info/printable.h"
#include "zelt_version.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace zelt_read {
namespace {

// The description CLI11 prints at the top of --help, handed to the CLI::App built in
// parse_read_options.
const char* const k_description =
    "Reads a Korvex-Zelt probe without the dialog: one reading, a log, live values on a\n"
    "terminal, Prometheus metrics, or a plot of a log.";

// Printed after the option list in --help. The default behaviour it describes must agree with
// ReadOptions::runs_until_stopped, and its exit statuses must agree with the Exit values that the
// run and parse_read_options return.
const char* const k_footer =
    R"(Without --count, --interval, --until, --serve or --textfile, zelt-read takes one
reading. With --interval, --until, --serve or --textfile and no --count, it reads until
--until or until stopped with Ctrl+C (SIGINT), SIGTERM, SIGHUP or SIGQUIT; the reading in
progress finishes first. Several ports are read side by side, each on its own schedule.

Examples:
  zelt-read --com 5                        one reading of COM5
  zelt-read -i 10 -o probe.csv             a reading every 10 s, appended to probe.csv
  zelt-read -i 15 --serve 9464 -q          metrics on http://127.0.0.1:9464/metrics
  zelt-read --plot probe.csv -o probe.png  the log drawn as a picture

Exit status:
  0   every reading answered
  1   a port could not be opened (the reason is on standard error)
  2   no probe answered identify (on any port)
  3   some readings failed (garbled ones included)
  64  bad arguments
  65  --plot: the log holds no readings
  66  --plot: the log cannot be read
  69  --serve: cannot listen on the address
  74  the output, the text file or the image cannot be written)";

// Raised by zelt-read's own checks, which run after CLI11 has parsed. parse_read_options catches
// it apart from CLI::ParseError: its message already passes user text through shown, so it is
// written as it stands.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text from the command line, escaped and cut to a length a message can hold.
std::string shown(const std::string& text) {
    return platform::comm::printable(text, 60);
}

// The longest interval: a year.
const double k_max_interval_seconds = 366.0 * 86400;
// --until lies within a century from now.
const auto k_max_until = std::chrono::hours(24 * 36525);

// Parses the whole text as a base-10 integer of type Number. It returns nullopt for empty text,
// anything from_chars rejects (a leading '+' or space, or a value out of range for Number) and
// trailing characters. For example, "5" gives 5, "5x" stops at 'x' and gives nullopt, and "-3"
// gives -3, which callers then range-check.
template <typename Number> std::optional<Number> whole_number(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Leading zeros pass from_chars, so "05" gives 5 and the label "COM5". port_choices therefore
// rejects "--com 5,05" as COM5 given twice.
int com_number(const std::string& text) {
    const auto number = whole_number<int>(text);
    if (!number || *number < 1 || *number > 16)
        throw UsageError("--com must be a port number from 1 to 16, not " + shown(text));
    return *number;
}

// "0" and "-2" parse but fail the minimum of 1. A number too large for long long fails inside
// whole_number.
long long reading_count(const std::string& text) {
    const auto count = whole_number<long long>(text);
    if (!count || *count < 1)
        throw UsageError("--count must be a whole number, at least 1, not " + shown(text));
    return *count;
}

// from_chars for double accepts exponents ("1e1" is 10 s) and also "inf" and "nan", hence the
// isfinite test. Exactly 0 means back to back. Any positive value below 1 ms is refused, because
// llround would turn it into 0 and silently change the meaning.
std::chrono::milliseconds interval_of(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds) ||
        seconds < 0 || seconds > k_max_interval_seconds || (seconds > 0 && seconds < 0.001))
        throw UsageError("--interval must be 0 or a number of seconds from 0.001 to 31622400 "
                         "(a year), not " +
                         shown(text));
    // Rounds to the nearest millisecond. For example, 2.5 gives 2500 ms and 0.0016 gives 1.6,
    // which rounds to 2 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// parse_until turns the text into an absolute time. A time earlier than now passes the century
// test, because the difference is negative. The separate test that follows then rejects it with
// its own "already past" message.
WallTime until_of(const std::string& text, WallTime now) {
    const auto until = parse_until(text, now);
    if (!until || *until - now > k_max_until)
        throw UsageError("--until must be an ISO-8601 time or a duration like 15m, within a "
                         "century from now, not " +
                         shown(text));
    if (*until <= now)
        throw UsageError("--until: " + shown(text) + " is already past");
    return *until;
}

// A device given by a relative path: the whole path is asked for, with a guess under /dev.
void check_device_path(const std::string& device) {
    // Tested first, because front() on an empty string is undefined.
    if (device.empty())
        throw UsageError("--device: the path is empty");
    // An absolute path is accepted without checking that it exists. Opening it is left to the run.
    if (device.front() == '/')
        return;
    std::string message = "--device: give the device's whole path, not " + shown(device);
    const std::string guess = "/dev/" + device;
    // stat serves only to add a suggestion. For example, "ttyUSB0" always throws, with "(did you
    // mean /dev/ttyUSB0?)" appended only when that node exists.
    struct stat info {};
    if (::stat(guess.c_str(), &info) == 0)
        message += " (did you mean " + shown(guess) + "?)";
    throw UsageError(message);
}

// The size comparison comes first, so the subtraction cannot wrap around when tail is longer than
// text.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Empty text gives invalid_argument from from_chars, so it needs no separate test. "-1" parses and
// is then refused by the 0 to 65535 range.
std::optional<int> parse_port_number(const std::string& text) {
    int port = -1;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || stop != text.data() + text.size() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

// Any name other than "csv" or "json" gives text. checked_format rejects unknown names before it
// calls this.
Format format_named(const std::string& name) {
    if (name == "csv")
        return Format::csv;
    if (name == "json")
        return Format::json;
    return Format::text;
}

// A log named *.csv or *.json/*.jsonl is written in that format unless --format says otherwise.
std::optional<Format> format_from_extension(const std::string& path) {
    // The test is case-sensitive: "log.CSV" gives nullopt, and the log falls back to text unless
    // --format is given.
    if (ends_with(path, ".csv"))
        return Format::csv;
    // ".jsonl" needs its own test, because it does not end in ".json".
    if (ends_with(path, ".json") || ends_with(path, ".jsonl"))
        return Format::json;
    return std::nullopt;
}

// All --com ports come before all --device ports, however they were interleaved on the command
// line. One seen set covers both, so a duplicate is refused whichever option repeats it.
std::vector<PortChoice> port_choices(const std::vector<std::string>& com_texts,
                                     const std::vector<std::string>& devices) {
    std::vector<PortChoice> ports;
    std::set<std::string> seen;
    for (const std::string& text : com_texts) {
        const int com = com_number(text);
        PortChoice port{"COM" + std::to_string(com), com, {}};
        if (!seen.insert(port.label).second)
            throw UsageError("--com: " + port.label + " is given twice");
        ports.push_back(port);
    }
    for (const std::string& device : devices) {
        check_device_path(device);
        if (!seen.insert(device).second)
            throw UsageError("--device: " + shown(device) + " is given twice");
        ports.push_back(PortChoice{device, 0, device});
    }
    // COM5 is chosen only when neither --com nor --device was given.
    if (ports.empty())
        ports.push_back(PortChoice{"COM5", 5, {}});
    // Devices get COM numbers 1 to 16 of a private map, shared with the --com ports.
    if (!devices.empty() && ports.size() > 16)
        throw UsageError("at most 16 ports can be read together with --device");
    return ports;
}

// The command line as CLI11 stores it, before any check: the texts as given, and the options
// whose presence a check asks about. CLI11 keeps references to the fields, so it stays in place.
struct CommandLine {
    // The values are kept as text, so the checks below can reject them with zelt-read's own
    // messages rather than CLI11 conversion errors.
    std::vector<std::string> coms;
    std::vector<std::string> devices;
    bool binary = false;
    bool ascii = false;
    std::string count;
    std::string interval;
    std::string until;
    std::string format;
    std::string output;
    bool quiet = false;
    std::string serve;
    std::string textfile;
    std::string plot;
    std::string size;

    // Set by the declare_* functions. given() dereferences them, so declare_options must run
    // before any check.
    const CLI::Option* count_option = nullptr;
    const CLI::Option* interval_option = nullptr;
    const CLI::Option* until_option = nullptr;
    const CLI::Option* format_option = nullptr;
    const CLI::Option* serve_option = nullptr;
    const CLI::Option* size_option = nullptr;
    // The options that only reading takes, in the order --plot names the first one given.
    std::vector<const CLI::Option*> reading_only;
};

// CLI11's Option converts to true once the option has appeared at least once. The pointer must not
// be null.
bool given(const CLI::Option* option) {
    return static_cast<bool>(*option);
}

// Option descriptions are wrapped by hand: the help keeps within 100 columns.

void declare_port_options(CLI::App& app, CommandLine& line) {
    // delimiter(',') splits each value, so "--com 3,5 --com 7" stores three texts. Each port
    // option also joins reading_only, so that --plot can refuse it.
    line.reading_only.push_back(
        app.add_option("--com", line.coms,
                       "COM port number, 1 to 16, through the COM map (default 5);\n"
                       "repeat it, or separate numbers with commas, to read several")
            ->delimiter(',')
            ->type_name("N"));
    line.reading_only.push_back(
        app.add_option("--device", line.devices,
                       "Serial device, its whole path (/dev/ttyUSB0); repeatable")
            ->type_name("PATH"));
    // --binary is stored only as given. checked_reading_options turns the pair of flags into what
    // is read.
    line.reading_only.push_back(app.add_flag(
        "--binary", line.binary, "Take the two-byte temperature reading (the default)"));
    line.reading_only.push_back(app.add_flag(
        "--ascii", line.ascii, "Take the probe's text reading; with --binary, take both"));
}

void declare_schedule_options(CLI::App& app, CommandLine& line) {
    line.count_option =
        app.add_option("-n,--count", line.count, "Stop after N readings of each port")
            ->type_name("N");
    line.interval_option =
        app.add_option("-i,--interval", line.interval,
                       "Seconds from the start of one reading to the next, kept on the clock\n"
                       "(default 1; 0 reads back to back; at most a year)")
            ->type_name("SECONDS");
    line.until_option =
        app.add_option("--until", line.until,
                       "Stop at TIME: ISO-8601 (2025-06-01T18:00Z) or a duration from now\n"
                       "(90s, 15m, 2h, 1d), within a century")
            ->type_name("TIME");
    // The three schedule options are added to reading_only only once all of them exist.
    line.reading_only.insert(line.reading_only.end(),
                             {line.count_option, line.interval_option, line.until_option});
}

void declare_output_options(CLI::App& app, CommandLine& line) {
    line.format_option =
        app.add_option("-f,--format", line.format,
                       "text, csv or json (one object a line); by default from the --output\n"
                       "name (.csv, .json, .jsonl), else text")
            ->type_name("FORMAT");
    // --output is kept out of reading_only, because both reading and --plot use it.
    app.add_option("-o,--output", line.output,
                   "Append the readings to FILE, a line at a time (a CSV header only when\n"
                   "the file is new; - is standard output; a regular file or a FIFO, never\n"
                   "through a symbolic link); with --plot, the image to write (.png or .svg)")
        ->type_name("FILE");
    const CLI::Option* quiet_option =
        app.add_flag("-q,--quiet", line.quiet, "No reading lines on standard output");
    line.serve_option =
        app.add_option("--serve", line.serve,
                       "Serve Prometheus metrics on http://ADDR:PORT/metrics; ADDR is\n"
                       "127.0.0.1 unless given; PORT 0 takes a free port")
            ->type_name("[ADDR:]PORT");
    const CLI::Option* textfile_option =
        app.add_option("--textfile", line.textfile,
                       "Write the metrics to PATH after each reading, for node_exporter's\n"
                       "textfile collector (written aside, then renamed over a regular file)")
            ->type_name("PATH");
    // The quiet and textfile options are kept only here, for the --plot test. Their values are
    // read from line.quiet and line.textfile.
    line.reading_only.insert(line.reading_only.end(), {line.format_option, quiet_option,
                                                       line.serve_option, textfile_option});
}

void declare_plot_options(CLI::App& app, CommandLine& line) {
    app.add_option("--plot", line.plot,
                   "Draw a CSV log as an image, °F and °C against time (needs --output)")
        ->type_name("LOG");
    line.size_option =
        app.add_option("--size", line.size, "With --plot, the image size (default 1000x500)")
            ->type_name("WxH");
}

// CLI11 answers --version by throwing CallForVersion, which parse_read_options catches and prints.
// The column width keeps the option names at 26 columns in the help.
void declare_options(CLI::App& app, CommandLine& line) {
    app.footer(k_footer);
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", std::string("zelt-read ") + ZELT_VERSION_STRING,
                         "Print the version and exit");
    declare_port_options(app, line);
    declare_schedule_options(app, line);
    declare_output_options(app, line);
    declare_plot_options(app, line);
}

// The options every run keeps as given.
ReadOptions options_as_given(const CommandLine& line) {
    // Copied without checks. Both the plot path and the reading path start from this and fill in
    // the rest.
    ReadOptions options;
    options.output = line.output;
    options.quiet = line.quiet;
    options.textfile = line.textfile;
    options.plot = line.plot;
    return options;
}

// Each option in reading_only is tested in turn, and the first one given ends the check. For
// example, "--plot a.csv -o a.png -q" fails on the quiet option.
ReadOptions checked_plot_options(const CommandLine& line) {
    for (const CLI::Option* option : line.reading_only)
        if (given(option))
            throw UsageError("--plot cannot be combined with " + option->get_name());
    ReadOptions options = options_as_given(line);
    if (options.output.empty())
        throw UsageError("--plot needs --output FILE.png or FILE.svg");
    // The extension test is case-sensitive, as for the log formats.
    if (!ends_with(options.output, ".png") && !ends_with(options.output, ".svg"))
        throw UsageError("--output: " + shown(options.output) +
                         " must end in .png or .svg for --plot");
    // Without --size, the ImageSize defaults of 1000x500 stay in place.
    if (given(line.size_option)) {
        const auto size = parse_image_size(line.size);
        if (!size)
            throw UsageError("--size: " + shown(line.size) +
                             " is not WIDTHxHEIGHT within 200x150 to 10000x10000");
        options.size = *size;
    }
    return options;
}

// An explicit --format wins over the extension. For example, "-o log.csv -f json" writes JSON, "-o
// log.csv" writes CSV, and "-o -" or no --output writes text.
Format checked_format(const CommandLine& line) {
    if (given(line.format_option)) {
        if (line.format != "text" && line.format != "csv" && line.format != "json")
            throw UsageError("--format must be text, csv or json, not " + shown(line.format));
        return format_named(line.format);
    }
    return format_from_extension(line.output).value_or(Format::text);
}

ReadOptions checked_reading_options(const CommandLine& line, WallTime now) {
    // Tested first, because --size belongs only to the plot path.
    if (given(line.size_option))
        throw UsageError("--size goes with --plot");
    ReadOptions options = options_as_given(line);
    options.ports = port_choices(line.coms, line.devices);
    options.ascii = line.ascii;
    // With no flag, only binary is read. --ascii alone reads only text, and both flags read both.
    options.binary = line.binary || !line.ascii;
    if (given(line.count_option))
        options.count = reading_count(line.count);
    // Kept apart from interval, because interval always holds a value (1000 ms by default).
    // runs_until_stopped asks whether an interval was actually given.
    options.interval_given = given(line.interval_option);
    if (options.interval_given)
        options.interval = interval_of(line.interval);
    if (given(line.until_option))
        options.until = until_of(line.until, now);
    options.format = checked_format(line);
    if (given(line.serve_option)) {
        options.serve = parse_serve_address(line.serve);
        if (!options.serve)
            throw UsageError("--serve: " + shown(line.serve) +
                             " is not PORT, ADDR:PORT or [IPv6]:PORT (PORT 0 to 65535)");
    }
    return options;
}

// The options checked and turned into what a run needs; a UsageError names the first bad one.
ReadOptions checked_options(const CommandLine& line, WallTime now) {
    // A non-empty --plot text chooses the plot path. Otherwise the reading checks run.
    return line.plot.empty() ? checked_reading_options(line, now) : checked_plot_options(line);
}

} // namespace

// --count always bounds the run. Without it, any of --interval, --until, --serve or --textfile
// makes the run endless. For example, "-i 10" gives true, "-n 3 -i 10" gives false, and no options
// give false, which means one reading.
bool ReadOptions::runs_until_stopped() const {
    return !count && (interval_given || until || serve || !textfile.empty());
}

std::optional<ServeAddress> parse_serve_address(const std::string& text) {
    ServeAddress address{"127.0.0.1", 0};
    std::string port_text = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        // close == 1 means the brackets are empty.
        if (close == std::string::npos || close == 1)
            return std::nullopt;
        address.host = text.substr(1, close - 1);
        port_text = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        // When the first colon differs from the last, the text has several colons, which is an
        // IPv6 address without brackets.
        if (text.find(':') != colon)
            return std::nullopt; // a bare IPv6 address needs its brackets
        if (colon > 0)
            address.host = text.substr(0, colon);
        port_text = text.substr(colon + 1);
    }
    const auto port = parse_port_number(port_text);
    if (!port)
        return std::nullopt;
    address.port = *port;
    return address;
}

// Splits at the first 'x'. "1000x500" parses. "1000X500" has no 'x', and in "1000x500x2" the
// height stops at the second 'x'; both give nullopt. An empty side fails in from_chars.
std::optional<ImageSize> parse_image_size(const std::string& text) {
    const auto cross = text.find('x');
    if (cross == std::string::npos)
        return std::nullopt;
    ImageSize size;
    const char* begin = text.data();
    const char* middle = begin + cross;
    const char* end = begin + text.size();
    const auto width = std::from_chars(begin, middle, size.width);
    const auto height = std::from_chars(middle + 1, end, size.height);
    if (width.ec != std::errc() || width.ptr != middle || height.ec != std::errc() ||
        height.ptr != end)
        return std::nullopt;
    if (size.width < 200 || size.height < 150 || size.width > 10000 || size.height > 10000)
        return std::nullopt;
    return size;
}

// The parse and the checks share one try block. Help and version text go to out with status 0, and
// any bad argument writes one line to err and ends with Exit::usage.
ParsedOptions parse_read_options(int argc, const char* const* argv, WallTime now, std::ostream& out,
                                 std::ostream& err) {
    CLI::App app{k_description, "zelt-read"};
    CommandLine line;
    declare_options(app, line);
    try {
        app.parse(argc, argv);
        return ParsedOptions{checked_options(line, now), 0};
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return ParsedOptions{std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return ParsedOptions{std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        // CLI11's message can quote the user's text, so it is passed through printable, capped at
        // 200.
        err << "zelt-read: " << platform::comm::printable(error.what(), 200)
            << "\nRun 'zelt-read --help' for the options.\n";
    } catch (const UsageError& error) {
        err << "zelt-read: " << error.what() << "\nRun 'zelt-read --help' for the options.\n";
    }
    return ParsedOptions{std::nullopt, exit_status(Exit::usage)};
}

} // namespace zelt_read
