// The command line: what each option becomes, and bad arguments refused in one clear line
// with exit status 64.
#include "tools/zelt-read/read_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace zelt_read {
namespace {

// A fixed now keeps --until results and the already-past check independent of the real clock.
const WallTime k_now = WallTime(std::chrono::milliseconds(1748772245000));

struct Parsed {
    ParsedOptions result;
    std::string out;
    std::string err;
};

// Builds argv as the program receives it, with the program name first. The pointers stay valid
// because arguments lives until the return. Both output streams are captured so tests can require
// that nothing goes to out on an error.
Parsed parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zelt-read");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out, err;
    ParsedOptions result =
        parse_read_options(static_cast<int>(argv.size()), argv.data(), k_now, out, err);
    return Parsed{std::move(result), out.str(), err.str()};
}

TEST(ReadOptions, DefaultsReadComFiveOnceInBinary) {
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
    const ReadOptions& options = *parsed.result.options;
    ASSERT_EQ(options.ports.size(), 1u);
    EXPECT_EQ(options.ports[0].label, "COM5");
    EXPECT_TRUE(options.binary);
    EXPECT_FALSE(options.ascii);
    // No interval and no --serve were given, so the program does not run until stopped.
    EXPECT_FALSE(options.runs_until_stopped());
    EXPECT_EQ(options.format, Format::text);
}

TEST(ReadOptions, WhatEachOptionBecomes) {
    {
        // --com takes a comma-separated list and may be repeated. Ports keep the order they were
        // given in, COM numbers and device paths alike.
        const Parsed parsed = parse({"--com", "5,6", "--com", "7", "--device", "/dev/ttyUSB0"});
        ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
        std::vector<std::string> labels;
        for (const PortChoice& port : parsed.result.options->ports)
            labels.push_back(port.label);
        EXPECT_EQ(labels, (std::vector<std::string>{"COM5", "COM6", "COM7", "/dev/ttyUSB0"}));
    }
    // --ascii alone turns binary off, while asking for both keeps both. An interval or --serve
    // makes the program run until stopped unless -n gives a count. The format is taken from the
    // log file's extension unless -f names one.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool binary, ascii, until_stopped;
        Format format;
    } cases[] = {
        {"ascii alone", {"--ascii"}, false, true, false, Format::text},
        {"both", {"--ascii", "--binary"}, true, true, false, Format::text},
        {"interval runs on", {"-i", "0.5"}, true, false, true, Format::text},
        {"count ends it", {"-i", "0.5", "-n", "3"}, true, false, false, Format::text},
        {"serve runs on", {"--serve", "9464"}, true, false, true, Format::text},
        {"format from the log name", {"-o", "log.csv"}, true, false, false, Format::csv},
        {"jsonl log", {"-o", "log.jsonl"}, true, false, false, Format::json},
        {"format given wins", {"-o", "log.csv", "-f", "json"}, true, false, false, Format::json},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Parsed parsed = parse(row.arguments);
        ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
        EXPECT_EQ(parsed.result.options->binary, row.binary);
        EXPECT_EQ(parsed.result.options->ascii, row.ascii);
        EXPECT_EQ(parsed.result.options->runs_until_stopped(), row.until_stopped);
        EXPECT_EQ(parsed.result.options->format, row.format);
    }
}

TEST(ReadOptions, ServeAddresses) {
    // A bare number or :PORT binds 127.0.0.1. An IPv6 host needs brackets, since ::1:9464 cannot
    // be split unambiguously. Ports above 65535, trailing text and an empty port are refused,
    // while port 0 is taken.
    const struct {
        const char* text;
        const char* host; // null when refused
        int port;
    } cases[] = {
        {"9464", "127.0.0.1", 9464}, {":9464", "127.0.0.1", 9464},    {"0.0.0.0:80", "0.0.0.0", 80},
        {"[::1]:9464", "::1", 9464}, {"localhost:0", "localhost", 0}, {"::1:9464", nullptr, 0},
        {"9464x", nullptr, 0},       {"70000", nullptr, 0},           {"host:", nullptr, 0},
        {"[::1]9464", nullptr, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const auto address = parse_serve_address(row.text);
        if (row.host == nullptr) {
            EXPECT_FALSE(address.has_value());
            continue;
        }
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->host, row.host);
        EXPECT_EQ(address->port, row.port);
    }
}

// Each bad command line must give no options, status 64, nothing on standard output, and an error
// starting with the program name that also points to --help. --plot is refused without -o, with a
// .jpg output, with --com or with a 10x10 size. --size is refused without --plot.
TEST(ReadOptions, BadArgumentsGiveOneLineAndUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--com", "0"},
        {"--com", "17"},
        {"--com", "five"},
        {"--com", "5", "--com", "5"},
        {"--device", ""},
        {"-n", "0"},
        {"-i", "-1"},
        {"-f", "xml"},
        {"--until", "soon"},
        {"--until", "2020-01-01T00:00Z"},
        {"--serve", "nowhere"},
        {"--plot", "log.csv"},
        {"--plot", "log.csv", "-o", "log.jpg"},
        {"--plot", "log.csv", "-o", "log.png", "--com", "5"},
        {"--plot", "log.csv", "-o", "log.png", "--size", "10x10"},
        {"--size", "800x600"},
        {"--bogus"},
        {"extra"},
    };
    // shown joins the arguments so the trace names the failing case.
    for (const auto& arguments : cases) {
        std::string shown;
        for (const std::string& argument : arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const Parsed parsed = parse(arguments);
        EXPECT_FALSE(parsed.result.options.has_value());
        EXPECT_EQ(parsed.result.exit_status, 64);
        EXPECT_EQ(parsed.out, "");
        EXPECT_EQ(parsed.err.rfind("zelt-read: ", 0), 0u) << parsed.err;
        EXPECT_NE(parsed.err.find("\nRun 'zelt-read --help' for the options.\n"), std::string::npos)
            << parsed.err;
    }
}

// Every option that takes a number or a time, with values at and past its limits: each is
// taken or refused in one plain line, and none reaches arithmetic that overflows (the
// sanitizer build runs this table).
TEST(ReadOptions, NumbersAreCheckedAgainstWhatTheProgramCanHold) {
    // refusal is a fragment that must appear in the message, so short texts like "--interval must
    // be" check only the start of the wording. The limits pinned here are: --com 1 to 16; -n up to
    // the largest signed 64-bit value; -i 0 or 0.001 to 31622400 seconds; --until up to 36525 days
    // ahead; and a --serve port up to 65535.
    const struct {
        std::vector<std::string> arguments;
        const char* refusal; // null when taken
    } cases[] = {
        {{"--com", "1"}, nullptr},
        {{"--com", "16"}, nullptr},
        {{"--com", "17"}, "--com must be a port number from 1 to 16, not 17"},
        {{"--com", "-1"}, "--com must be a port number from 1 to 16, not -1"},
        {{"--com", "99999999999999999999"}, "--com must be a port number from 1 to 16"},
        {{"--com", "5x"}, "--com must be a port number from 1 to 16, not 5x"},
        {{"-n", "1"}, nullptr},
        {{"-n", "9223372036854775807"}, nullptr},
        {{"-n", "9223372036854775808"}, "--count must be a whole number, at least 1"},
        {{"-n", "0"}, "--count must be a whole number, at least 1, not 0"},
        {{"-n", "1.5"}, "--count must be a whole number, at least 1, not 1.5"},
        {{"-i", "0"}, nullptr},
        {{"-i", "0.001"}, nullptr},
        {{"-i", "31622400"}, nullptr},
        {{"-i", "31622401"}, "--interval must be 0 or a number of seconds from 0.001 to 31622400"},
        {{"-i", "1e16"}, "--interval must be"},
        {{"-i", "1e300"}, "--interval must be"},
        {{"-i", "1e999"}, "--interval must be"},
        {{"-i", "nan"}, "--interval must be"},
        {{"-i", "inf"}, "--interval must be"},
        {{"-i", "-0.5"}, "--interval must be"},
        {{"-i", "0.0001"}, "--interval must be"},
        {{"--until", "36525d"}, nullptr},
        {{"--until", "36526d"},
         "--until must be an ISO-8601 time or a duration like 15m, within a "
         "century from now, not 36526d"},
        {{"--until", "90000d"}, "within a century"},
        {{"--until", "1e300"}, "within a century"},
        {{"--until", "nan"}, "within a century"},
        {{"--until", "inf"}, "within a century"},
        {{"--until", "2125-01-01T00:00Z"}, nullptr},
        {{"--until", "2300-01-01T00:00Z"}, "within a century"},
        {{"--until", "9999-12-31T23:59:59Z"}, "within a century"},
        {{"--until", "1900-01-01T00:00Z"}, "within a century"},
        {{"--until", "2020-01-01T00:00Z"}, "--until: 2020-01-01T00:00Z is already past"},
        {{"--serve", "65535"}, nullptr},
        {{"--serve", "65536"}, "--serve: 65536 is not PORT, ADDR:PORT or [IPv6]:PORT"},
        {{"--serve", "99999999999999999999"}, "is not PORT"},
        {{"-f", "xml"}, "--format must be text, csv or json, not xml"},
        {{"--plot", "l.csv", "-o", "p.png", "--size", "10000x10000"}, nullptr},
        {{"--plot", "l.csv", "-o", "p.png", "--size", "99999999999x500"}, "--size: "},
        {{"--com", "5\x1b[2J"}, "not 5\\x1b[2J"},
    };
    for (const auto& row : cases) {
        std::string shown;
        for (const std::string& argument : row.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const Parsed parsed = parse(row.arguments);
        if (row.refusal == nullptr) {
            EXPECT_TRUE(parsed.result.options.has_value()) << parsed.err;
            continue;
        }
        // A refused value is reported with the option's name first, right after the program name.
        EXPECT_EQ(parsed.result.exit_status, 64);
        EXPECT_EQ(parsed.err.rfind("zelt-read: --", 0), 0u) << parsed.err;
        EXPECT_NE(parsed.err.find(row.refusal), std::string::npos) << parsed.err;
        // One line of plain words, then where help is.
        EXPECT_EQ(std::count(parsed.err.begin(), parsed.err.end(), '\n'), 2) << parsed.err;
        // The escape byte from the last case must not reach the terminal. The message shows it as
        // the text \x1b instead.
        EXPECT_EQ(parsed.err.find('\x1b'), std::string::npos) << parsed.err;
    }
}

// A device name without a path is refused with status 64. null gets a /dev/null suggestion, while
// a name with no match ends the line right after the name.
TEST(ReadOptions, ARelativeDeviceIsRefusedWithAGuess) {
    const Parsed near = parse({"--device", "null"});
    EXPECT_EQ(near.result.exit_status, 64);
    EXPECT_EQ(near.err.rfind("zelt-read: --device: give the device's whole path, not null (did "
                             "you mean /dev/null?)\n",
                             0),
              0u)
        << near.err;
    const Parsed far = parse({"--device", "no-such-device-here"});
    EXPECT_EQ(far.err.rfind("zelt-read: --device: give the device's whole path, not "
                            "no-such-device-here\n",
                            0),
              0u)
        << far.err;
}

} // namespace
} // namespace zelt_read
