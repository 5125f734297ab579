// A CSV log written by zelt-read, read back for a plot: per port, each reading's time, its
// temperature or the fact that it failed.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace zelt_read {

struct LogPoint {
    double time = 0;                  // Unix seconds
    std::optional<double> fahrenheit; // absent for a failed reading
};

struct LogSeries {
    std::string port;
    std::vector<LogPoint> points; // in the order of the log
};

struct PlotLog {
    std::vector<LogSeries> series;
    long long readings = 0;      // answered readings with a temperature
    long long failures = 0;      // failed readings
    long long skipped_lines = 0; // lines that are no reading of ours
};

// Splits one CSV line into its fields (RFC 4180 quoting, no line ends inside fields).
std::vector<std::string> split_csv_line(const std::string& line);

// Reads the log; false with `error` set when it has no zelt-read header. Lines that are not
// readings (a repeated header, a cut last line) are counted in skipped_lines.
bool read_log_csv(std::istream& in, PlotLog& log, std::string& error);

} // namespace zelt_read
