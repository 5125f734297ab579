// The readings as Prometheus metrics, in the text exposition format, for --serve and
// --textfile. Readings come from the reading thread; the server's threads render.
#pragma once

#include "tools/zelt-read/reading_record.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelt_read {

class Metrics {
public:
    // Every port the run reads, so that each has its series from the start.
    explicit Metrics(const std::vector<std::string>& ports);

    // The outcome of opening and identifying at the start: up or not.
    void record_open(const std::string& port, bool probe_answered);
    void record(const ReadingRecord& record, unsigned long bytes_dropped);

    // All metrics, each with its HELP and TYPE lines.
    std::string render() const;

private:
    struct PortSeries {
        std::string port;
        bool up = false;
        std::optional<double> celsius; // the latest reading's, while it succeeded
        std::optional<double> last_success;
        unsigned long long readings = 0;
        unsigned long long failures[std::size(k_all_failures)] = {};
        unsigned long long bytes_dropped = 0;
    };
    static PortSeries make_series(const std::string& port);
    PortSeries* find(const std::string& port);

    mutable std::mutex m_mutex;
    std::vector<PortSeries> m_ports;
};

// The content type of the text exposition format.
inline constexpr const char* k_metrics_content_type = "text/plain; version=0.0.4; charset=utf-8";

} // namespace zelt_read
