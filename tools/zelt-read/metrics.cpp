// Prometheus metrics of the readings.
#include "tools/zelt-read/metrics.h"

#include "tools/zelt-read/record_format.h"

#include <charconv>

namespace zelt_read {
namespace {

// A label value with backslash, quote and line feed escaped.
std::string label_value(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

void family(std::string& out, const char* name, const char* type, const char* help) {
    // Each family opens with its HELP and TYPE lines, written before that family's samples.
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// The shortest text that reads back as the same double.
std::string number(double value) {
    char text[64];
    // With no format given, std::to_chars writes the shortest form that reads back exactly, e.g.
    // 21.5 as "21.5"; 64 bytes hold any double in that form.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

Metrics::PortSeries Metrics::make_series(const std::string& port) {
    PortSeries series;
    series.port = port;
    return series;
}

Metrics::Metrics(const std::vector<std::string>& ports) {
    for (const std::string& port : ports)
        m_ports.push_back(make_series(port));
}

// A port not given to the constructor gets its series on first use, appended after the others; the
// pointer is used at once under the caller's lock, before a later push_back could move it.
Metrics::PortSeries* Metrics::find(const std::string& port) {
    for (PortSeries& series : m_ports)
        if (series.port == port)
            return &series;
    m_ports.push_back(make_series(port));
    return &m_ports.back();
}

void Metrics::record_open(const std::string& port, bool probe_answered) {
    std::lock_guard lock(m_mutex);
    find(port)->up = probe_answered;
}

void Metrics::record(const ReadingRecord& record, unsigned long bytes_dropped) {
    std::lock_guard lock(m_mutex);
    PortSeries& series = *find(record.port);
    ++series.readings;
    series.bytes_dropped = bytes_dropped;
    series.up = !record.failed();
    if (record.failure) {
        // Each reason's position in k_all_failures is also the index of its counter, so the
        // matching position picks the counter to raise.
        for (std::size_t i = 0; i < std::size(k_all_failures); ++i)
            if (k_all_failures[i] == *record.failure)
                ++series.failures[i];
        // A temperature that is no longer read is not shown as current.
        series.celsius.reset();
        return;
    }
    if (record.binary)
        series.celsius = record.binary->fCelsius + 0.0;
    // Only an answered reading reaches this line, so the timestamp follows the latest success, not
    // the latest attempt.
    series.last_success = unix_seconds(record.time);
}

std::string Metrics::render() const {
    // The lock is held through the whole render, so a reading recorded meanwhile cannot show in
    // one family and not in another.
    std::lock_guard lock(m_mutex);
    std::string out;
    family(out, "zelt_temperature_celsius", "gauge",
           "Temperature of the probe's latest reading, in degrees Celsius; absent while "
           "readings fail.");
    // A port without a current temperature has no sample at all, rather than a stale or zero
    // value.
    for (const PortSeries& series : m_ports)
        if (series.celsius)
            out += "zelt_temperature_celsius{port=\"" + label_value(series.port) + "\"} " +
                   number(*series.celsius) + "\n";

    family(out, "zelt_probe_up", "gauge",
           "1 when the probe answered the latest reading (or identify, before any reading).");
    for (const PortSeries& series : m_ports)
        out += "zelt_probe_up{port=\"" + label_value(series.port) + "\"} " +
               (series.up ? "1" : "0") + "\n";

    family(out, "zelt_readings_total", "counter", "Readings taken, answered or not.");
    for (const PortSeries& series : m_ports)
        out += "zelt_readings_total{port=\"" + label_value(series.port) + "\"} " +
               std::to_string(series.readings) + "\n";

    family(out, "zelt_reading_failures_total", "counter", "Readings that failed, by reason.");
    // Every reason is written for every port, zeros included, so each series exists from the first
    // scrape.
    for (const PortSeries& series : m_ports)
        for (std::size_t i = 0; i < std::size(k_all_failures); ++i)
            out += "zelt_reading_failures_total{port=\"" + label_value(series.port) +
                   "\",reason=\"" + failure_label(k_all_failures[i]) + "\"} " +
                   std::to_string(series.failures[i]) + "\n";

    family(out, "zelt_last_reading_timestamp_seconds", "gauge",
           "Unix time at which the latest answered reading started.");
    // Absent until the port's first answered reading.
    for (const PortSeries& series : m_ports)
        if (series.last_success)
            out += "zelt_last_reading_timestamp_seconds{port=\"" + label_value(series.port) +
                   "\"} " + number(*series.last_success) + "\n";

    family(out, "zelt_dropped_bytes_total", "counter",
           "Bytes found outside any reply and dropped before a command.");
    for (const PortSeries& series : m_ports)
        out += "zelt_dropped_bytes_total{port=\"" + label_value(series.port) + "\"} " +
               std::to_string(series.bytes_dropped) + "\n";
    return out;
}

} // namespace zelt_read
