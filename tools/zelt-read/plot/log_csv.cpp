// Reading back a CSV log.
#include "tools/zelt-read/plot/log_csv.h"

#include "tools/zelt-read/clock_text.h"

#include <algorithm>
#include <charconv>

namespace zelt_read {
namespace {

// -1 marks a column the header does not name.
struct Columns {
    int time = -1;
    int port = -1;
    int fahrenheit = -1;
    int error = -1;
};

// Exact, case-sensitive match; with a repeated name the first column wins.
int column_of(const std::vector<std::string>& header, const char* name) {
    const auto found = std::find(header.begin(), header.end(), name);
    return found == header.end() ? -1 : static_cast<int>(found - header.begin());
}

std::optional<double> number(const std::string& text) {
    double value = 0;
    // The whole field must be a number: an empty field, a trailing unit or a leading space all
    // give no value.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size())
        return std::nullopt;
    return value;
}

LogSeries& series_for(PlotLog& log, const std::string& port) {
    for (LogSeries& series : log.series)
        if (series.port == port)
            return series;
    // Series keep the order in which their ports first appear in the log.
    log.series.push_back(LogSeries{port, {}});
    return log.series.back();
}

} // namespace

std::vector<std::string> split_csv_line(const std::string& line) {
    // Starting with one empty field means an empty line gives one empty field, and a,,b gives
    // three.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote and commas are kept; for example
            // "x,""y""",2 splits into x,"y" and 2.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

bool read_log_csv(std::istream& in, PlotLog& log, std::string& error) {
    std::string line;
    if (!std::getline(in, line)) {
        error = "the log is empty";
        return false;
    }
    const std::vector<std::string> header = split_csv_line(line);
    const Columns columns{column_of(header, "time"), column_of(header, "port"),
                          column_of(header, "fahrenheit"), column_of(header, "error")};
    // All four columns must be named, in any order; other columns are ignored.
    if (columns.time < 0 || columns.port < 0 || columns.fahrenheit < 0 || columns.error < 0) {
        error = "no zelt-read CSV header (time,port,celsius,fahrenheit,raw,ascii,error)";
        return false;
    }
    // The highest of the four indexes: with the usual header time is 0, port 1, fahrenheit 3 and
    // error 6, so a row needs at least 7 fields.
    const int needed = std::max({columns.time, columns.port, columns.fahrenheit, columns.error});

    while (std::getline(in, line)) {
        // Empty lines are passed over without being counted as skipped.
        if (line.empty())
            continue;
        const std::vector<std::string> fields = split_csv_line(line);
        // The size check comes first so that the field lookups stay in range; a short row, or one
        // whose time does not parse, is counted as skipped.
        const auto time = static_cast<int>(fields.size()) > needed
                              ? parse_iso8601(fields[static_cast<std::size_t>(columns.time)])
                              : std::nullopt;
        if (!time) {
            ++log.skipped_lines;
            continue;
        }
        const std::string& port = fields[static_cast<std::size_t>(columns.port)];
        // Any text in the error field marks a failed reading, which becomes a point without a
        // value and counts as a failure.
        const bool failed = !fields[static_cast<std::size_t>(columns.error)].empty();
        const auto fahrenheit = number(fields[static_cast<std::size_t>(columns.fahrenheit)]);
        if (!failed && !fahrenheit)
            continue; // a text reading alone: nothing to draw
        LogPoint point{unix_seconds(*time), failed ? std::nullopt : fahrenheit};
        series_for(log, port).points.push_back(point);
        if (failed)
            ++log.failures;
        else
            ++log.readings;
    }
    // A log with no readings still succeeds here; plot is what refuses it.
    return true;
}

} // namespace zelt_read
