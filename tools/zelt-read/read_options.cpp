// The command line of zelt-read, parsed with CLI11.
#include "read_options.h"

#include "zelt_version.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <set>

namespace zelt_read {
namespace {

const char* const k_description =
    "Reads a Korvex-Zelt probe without the dialog: one reading, a log, live values on a\n"
    "terminal, Prometheus metrics, or a plot of a log.";

const char* const k_footer =
    R"(Without --count, --interval, --until, --serve or --textfile, zelt-read takes one
reading. With --interval, --until, --serve or --textfile and no --count, it reads until
--until or until stopped with Ctrl+C (SIGINT), SIGTERM, SIGHUP or SIGQUIT; the reading in
progress finishes first.

Examples:
  zelt-read --com 5                        one reading of COM5
  zelt-read -i 10 -o probe.csv             a reading every 10 s, appended to probe.csv
  zelt-read -i 15 --serve 9464 -q          metrics on http://127.0.0.1:9464/metrics
  zelt-read --plot probe.csv -o probe.png  the log drawn as a picture

Exit status:
  0   every reading answered
  1   a port could not be opened (the reason is on standard error)
  2   no probe answered identify
  3   some readings failed
  64  bad arguments
  65  --plot: the log holds no readings
  66  --plot: the log cannot be read
  69  --serve: cannot listen on the address
  74  the output, the text file or the image cannot be written)";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

std::vector<PortChoice> port_choices(const std::vector<int>& coms,
                                     const std::vector<std::string>& devices) {
    std::vector<PortChoice> ports;
    std::set<std::string> seen;
    for (int com : coms) {
        PortChoice port{"COM" + std::to_string(com), com, {}};
        if (!seen.insert(port.label).second)
            throw UsageError("--com: " + port.label + " is given twice");
        ports.push_back(port);
    }
    for (const std::string& device : devices) {
        if (device.empty())
            throw UsageError("--device: the path is empty");
        if (!seen.insert(device).second)
            throw UsageError("--device: " + device + " is given twice");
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

    std::vector<int> coms;
    std::vector<std::string> devices;
    bool binary = false;
    bool ascii = false;
    long long count = 0;
    double interval_seconds = 1.0;
    std::string until_text;
    std::string format_name;
    ReadOptions options;
    std::string serve_text;
    std::string size_text;

    // Descriptions are wrapped by hand: the help keeps within 100 columns.
    auto* com_option =
        app.add_option("--com", coms,
                       "COM port number, 1 to 16, through the COM map (default 5);\n"
                       "repeat it, or separate numbers with commas, to read several in turn")
            ->delimiter(',')
            ->check(CLI::Range(1, 16).description(""))
            ->type_name("N");
    auto* device_option =
        app.add_option("--device", devices, "Serial device path (/dev/ttyUSB0); repeatable")
            ->type_name("PATH");
    auto* binary_option =
        app.add_flag("--binary", binary, "Take the two-byte temperature reading (the default)");
    auto* ascii_option =
        app.add_flag("--ascii", ascii, "Take the probe's text reading; with --binary, take both");
    auto* count_option = app.add_option("-n,--count", count, "Stop after N readings of each port")
                             ->check(CLI::PositiveNumber.description(""))
                             ->type_name("N");
    auto* interval_option =
        app.add_option("-i,--interval", interval_seconds,
                       "Seconds from the start of one reading to the next, kept on the clock\n"
                       "(default 1; 0 reads back to back)")
            ->check(CLI::NonNegativeNumber.description(""))
            ->type_name("SECONDS");
    auto* until_option =
        app.add_option("--until", until_text,
                       "Stop at TIME: ISO-8601 (2025-06-01T18:00Z) or a duration from now\n"
                       "(90s, 15m, 2h, 1d)")
            ->type_name("TIME");
    auto* format_option =
        app.add_option("-f,--format", format_name,
                       "text, csv or json (one object a line); by default from the --output\n"
                       "name (.csv, .json, .jsonl), else text")
            ->check(CLI::IsMember({"text", "csv", "json"}).description(""))
            ->type_name("FORMAT");
    app.add_option("-o,--output", options.output,
                   "Append the readings to FILE, a line at a time (a CSV header only when\n"
                   "the file is new); with --plot, the image to write (.png or .svg)")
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
                       "Write the metrics to PATH after each round, for node_exporter's\n"
                       "textfile collector (written aside, then renamed)")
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
                throw UsageError("--output: " + options.output +
                                 " must end in .png or .svg for --plot");
            if (*size_option) {
                const auto size = parse_image_size(size_text);
                if (!size)
                    throw UsageError("--size: " + size_text +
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
            options.count = count;
        options.interval_given = static_cast<bool>(*interval_option);
        options.interval = std::chrono::milliseconds(std::llround(interval_seconds * 1000.0));
        if (*until_option) {
            options.until = parse_until(until_text, now);
            if (!options.until)
                throw UsageError("--until: " + until_text +
                                 " is neither an ISO-8601 time nor a duration like 15m");
            if (*options.until <= now)
                throw UsageError("--until: " + until_text + " is already past");
        }
        if (*format_option)
            options.format = format_named(format_name);
        else if (auto by_name = format_from_extension(options.output))
            options.format = *by_name;
        if (*serve_option) {
            options.serve = parse_serve_address(serve_text);
            if (!options.serve)
                throw UsageError("--serve: " + serve_text +
                                 " is not PORT, ADDR:PORT or [IPv6]:PORT");
        }
        return ParsedOptions{options, 0};
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return ParsedOptions{std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return ParsedOptions{std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        err << "zelt-read: " << error.what() << "\nRun 'zelt-read --help' for the options.\n";
    } catch (const UsageError& error) {
        err << "zelt-read: " << error.what() << "\nRun 'zelt-read --help' for the options.\n";
    }
    return ParsedOptions{std::nullopt, exit_status(Exit::usage)};
}

} // namespace zelt_read
