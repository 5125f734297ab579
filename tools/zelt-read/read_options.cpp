// The command line of zelt-read, parsed with CLI11.
#include "read_options.h"

#include "platform/port_info/printable.h"
#include "zelt_version.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace zelt_read {
namespace {

const char* const k_description =
    "Reads a Korvex-Zelt probe without the dialog: one reading, a log, live values on a\n"
    "terminal, Prometheus metrics, or a plot of a log.";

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

template <typename Number> std::optional<Number> whole_number(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

int com_number(const std::string& text) {
    const auto number = whole_number<int>(text);
    if (!number || *number < 1 || *number > 16)
        throw UsageError("--com must be a port number from 1 to 16, not " + shown(text));
    return *number;
}

long long reading_count(const std::string& text) {
    const auto count = whole_number<long long>(text);
    if (!count || *count < 1)
        throw UsageError("--count must be a whole number, at least 1, not " + shown(text));
    return *count;
}

std::chrono::milliseconds interval_of(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds) ||
        seconds < 0 || seconds > k_max_interval_seconds || (seconds > 0 && seconds < 0.001))
        throw UsageError("--interval must be 0 or a number of seconds from 0.001 to 31622400 "
                         "(a year), not " +
                         shown(text));
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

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
    if (device.empty())
        throw UsageError("--device: the path is empty");
    if (device.front() == '/')
        return;
    std::string message = "--device: give the device's whole path, not " + shown(device);
    const std::string guess = "/dev/" + device;
    struct stat info {};
    if (::stat(guess.c_str(), &info) == 0)
        message += " (did you mean " + shown(guess) + "?)";
    throw UsageError(message);
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::optional<int> parse_port_number(const std::string& text) {
    int port = -1;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || stop != text.data() + text.size() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

Format format_named(const std::string& name) {
    if (name == "csv")
        return Format::csv;
    if (name == "json")
        return Format::json;
    return Format::text;
}

// A log named *.csv or *.json/*.jsonl is written in that format unless --format says otherwise.
std::optional<Format> format_from_extension(const std::string& path) {
    if (ends_with(path, ".csv"))
        return Format::csv;
    if (ends_with(path, ".json") || ends_with(path, ".jsonl"))
        return Format::json;
    return std::nullopt;
}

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
    if (ports.empty())
        ports.push_back(PortChoice{"COM5", 5, {}});
    // Devices get COM numbers 1 to 16 of a private map, shared with the --com ports.
    if (!devices.empty() && ports.size() > 16)
        throw UsageError("at most 16 ports can be read together with --device");
    return ports;
}

} // namespace

bool ReadOptions::runs_until_stopped() const {
    return !count && (interval_given || until || serve || !textfile.empty());
}

std::optional<ServeAddress> parse_serve_address(const std::string& text) {
    ServeAddress address{"127.0.0.1", 0};
    std::string port_text = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos || close == 1)
            return std::nullopt;
        address.host = text.substr(1, close - 1);
        port_text = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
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

ParsedOptions parse_read_options(int argc, const char* const* argv, WallTime now, std::ostream& out,
                                 std::ostream& err) {
    CLI::App app{k_description, "zelt-read"};
    app.footer(k_footer);
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", std::string("zelt-read ") + ZELT_VERSION_STRING,
                         "Print the version and exit");

    std::vector<std::string> coms;
    std::vector<std::string> devices;
    bool binary = false;
    bool ascii = false;
    std::string count_text;
    std::string interval_text;
    std::string until_text;
    std::string format_name;
    ReadOptions options;
    std::string serve_text;
    std::string size_text;

    // Descriptions are wrapped by hand: the help keeps within 100 columns.
    auto* com_option =
        app.add_option("--com", coms,
                       "COM port number, 1 to 16, through the COM map (default 5);\n"
                       "repeat it, or separate numbers with commas, to read several")
            ->delimiter(',')
            ->type_name("N");
    auto* device_option =
        app.add_option("--device", devices, "Serial device, its whole path (/dev/ttyUSB0); repeatable")
            ->type_name("PATH");
    auto* binary_option =
        app.add_flag("--binary", binary, "Take the two-byte temperature reading (the default)");
    auto* ascii_option =
        app.add_flag("--ascii", ascii, "Take the probe's text reading; with --binary, take both");
    auto* count_option =
        app.add_option("-n,--count", count_text, "Stop after N readings of each port")
            ->type_name("N");
    auto* interval_option =
        app.add_option("-i,--interval", interval_text,
                       "Seconds from the start of one reading to the next, kept on the clock\n"
                       "(default 1; 0 reads back to back; at most a year)")
            ->type_name("SECONDS");
    auto* until_option =
        app.add_option("--until", until_text,
                       "Stop at TIME: ISO-8601 (2025-06-01T18:00Z) or a duration from now\n"
                       "(90s, 15m, 2h, 1d), within a century")
            ->type_name("TIME");
    auto* format_option =
        app.add_option("-f,--format", format_name,
                       "text, csv or json (one object a line); by default from the --output\n"
                       "name (.csv, .json, .jsonl), else text")
            ->type_name("FORMAT");
    app.add_option("-o,--output", options.output,
                   "Append the readings to FILE, a line at a time (a CSV header only when\n"
                   "the file is new; - is standard output; a regular file or a FIFO, never\n"
                   "through a symbolic link); with --plot, the image to write (.png or .svg)")
        ->type_name("FILE");
    auto* quiet_option =
        app.add_flag("-q,--quiet", options.quiet, "No reading lines on standard output");
    auto* serve_option =
        app.add_option("--serve", serve_text,
                       "Serve Prometheus metrics on http://ADDR:PORT/metrics; ADDR is\n"
                       "127.0.0.1 unless given; PORT 0 takes a free port")
            ->type_name("[ADDR:]PORT");
    auto* textfile_option =
        app.add_option("--textfile", options.textfile,
                       "Write the metrics to PATH after each reading, for node_exporter's\n"
                       "textfile collector (written aside, then renamed over a regular file)")
            ->type_name("PATH");
    app.add_option("--plot", options.plot,
                   "Draw a CSV log as an image, °F and °C against time (needs --output)")
        ->type_name("LOG");
    auto* size_option =
        app.add_option("--size", size_text, "With --plot, the image size (default 1000x500)")
            ->type_name("WxH");
    const CLI::Option* const reading_options[] = {
        com_option,   device_option, binary_option, ascii_option, count_option,   interval_option,
        until_option, format_option, quiet_option,  serve_option, textfile_option};

    try {
        app.parse(argc, argv);

        if (!options.plot.empty()) {
            for (const CLI::Option* option : reading_options)
                if (*option)
                    throw UsageError("--plot cannot be combined with " + option->get_name());
            if (options.output.empty())
                throw UsageError("--plot needs --output FILE.png or FILE.svg");
            if (!ends_with(options.output, ".png") && !ends_with(options.output, ".svg"))
                throw UsageError("--output: " + shown(options.output) +
                                 " must end in .png or .svg for --plot");
            if (*size_option) {
                const auto size = parse_image_size(size_text);
                if (!size)
                    throw UsageError("--size: " + shown(size_text) +
                                     " is not WIDTHxHEIGHT within 200x150 to 10000x10000");
                options.size = *size;
            }
            return ParsedOptions{options, 0};
        }

        if (*size_option)
            throw UsageError("--size goes with --plot");
        options.ports = port_choices(coms, devices);
        options.ascii = ascii;
        options.binary = binary || !ascii;
        if (*count_option)
            options.count = reading_count(count_text);
        options.interval_given = static_cast<bool>(*interval_option);
        if (*interval_option)
            options.interval = interval_of(interval_text);
        if (*until_option)
            options.until = until_of(until_text, now);
        if (*format_option) {
            if (format_name != "text" && format_name != "csv" && format_name != "json")
                throw UsageError("--format must be text, csv or json, not " + shown(format_name));
            options.format = format_named(format_name);
        } else if (auto by_name = format_from_extension(options.output))
            options.format = *by_name;
        if (*serve_option) {
            options.serve = parse_serve_address(serve_text);
            if (!options.serve)
                throw UsageError("--serve: " + shown(serve_text) +
                                 " is not PORT, ADDR:PORT or [IPv6]:PORT (PORT 0 to 65535)");
        }
        return ParsedOptions{options, 0};
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return ParsedOptions{std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return ParsedOptions{std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        err << "zelt-read: " << platform::comm::printable(error.what(), 200)
            << "\nRun 'zelt-read --help' for the options.\n";
    } catch (const UsageError& error) {
        err << "zelt-read: " << error.what() << "\nRun 'zelt-read --help' for the options.\n";
    }
    return ParsedOptions{std::nullopt, exit_status(Exit::usage)};
}

} // namespace zelt_read
