// zelt-read's command line: the options, their checks and the help text.
#pragma once

#include "tools/zelt-read/clock_text.h"
#include "tools/zelt-read/exit_codes.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zelt_read {

enum class Format { text, csv, json };

// A port to read: a COM number through the COM map, or a device path.
struct PortChoice {
    std::string label;  // "COM5" or the path as given
    int com_number = 0; // for --com
    std::string device; // for --device
};

struct ServeAddress {
    std::string host; // 127.0.0.1 unless given
    int port = 0;     // 0: any free port
};

struct ImageSize {
    int width = 1000;
    int height = 500;
};

struct ReadOptions {
    std::vector<PortChoice> ports; // in the order given; COM5 when none
    bool binary = true;
    bool ascii = false;
    std::optional<long long> count;
    std::chrono::milliseconds interval{1000};
    bool interval_given = false;
    std::optional<WallTime> until;
    Format format = Format::text;
    std::string output; // appended to; standard output when empty
    bool quiet = false;
    std::optional<ServeAddress> serve;
    std::string textfile;
    std::string plot; // the log to draw; empty when reading
    ImageSize size;

    // True when the readings go on until a signal or --until.
    bool runs_until_stopped() const;
};

// The options, or the exit status to end with: 0 after --help or --version (written to `out`),
// Exit::usage after a bad argument (one line on `err`, and where to find help).
struct ParsedOptions {
    std::optional<ReadOptions> options;
    int exit_status = 0;
};

ParsedOptions parse_read_options(int argc, const char* const* argv, WallTime now, std::ostream& out,
                                 std::ostream& err);

// "PORT", ":PORT", "HOST:PORT" or "[V6]:PORT".
std::optional<ServeAddress> parse_serve_address(const std::string& text);

// "WIDTHxHEIGHT".
std::optional<ImageSize> parse_image_size(const std::string& text);

} // namespace zelt_read
