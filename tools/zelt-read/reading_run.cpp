// The reading loop of zelt-read.
#include "reading_run.h"

#include "line_sink.h"
#include "live_line.h"
#include "metrics.h"
#include "metrics_server.h"
#include "metrics_textfile.h"
#include "private_port_map.h"
#include "probe_port.h"
#include "record_format.h"
#include "schedule.h"
#include "stop_signals.h"

#include "platform/comm/open_report.h"

#include <memory>
#include <stdexcept>

namespace zelt_read {
namespace {

std::string s_open_failure;

void keep_open_failure(const char* line) {
    s_open_failure = line;
}

// Sends open failures here instead of straight to standard error, so that zelt-read names the
// port as the user gave it.
class OpenFailureCapture {
public:
    OpenFailureCapture() : m_previous(platform::comm::set_open_report_hook(keep_open_failure)) {}
    ~OpenFailureCapture() { platform::comm::set_open_report_hook(m_previous); }
    OpenFailureCapture(const OpenFailureCapture&) = delete;
    OpenFailureCapture& operator=(const OpenFailureCapture&) = delete;

private:
    platform::comm::OpenReportHook m_previous;
};

struct Outputs {
    LineSink file;     // --output, when given
    LineSink standard; // reading lines when there is no --output and no --quiet
    bool to_file = false;
    bool to_standard = false;
    LiveLine live;
};

class Run {
public:
    Run(const ReadOptions& options, std::ostream& err) : m_options(options), m_err(err) {}
    int execute();

private:
    std::optional<Exit> prepare_outputs();
    std::optional<Exit> open_ports();
    std::optional<Exit> start_metrics();
    std::optional<Exit> write_record(const ReadingRecord& record);
    std::optional<Exit> write_textfile();
    std::optional<Exit> read_round();
    bool until_reached() const;
    SteadyTime until_on_steady_clock() const;
    // A message takes the live line's place on a terminal.
    void report(const std::string& message) {
        m_outputs.live.clear();
        m_err << "zelt-read: " << message << std::endl;
    }

    const ReadOptions& m_options;
    std::ostream& m_err;
    StopSignals m_stop;
    // Failures to open again during the run show as "device gone" readings, not as lines.
    OpenFailureCapture m_open_failures;
    Outputs m_outputs;
    std::unique_ptr<PrivatePortMap> m_private_map;
    std::vector<std::unique_ptr<ProbePort>> m_ports;
    std::unique_ptr<Metrics> m_metrics;
    std::unique_ptr<MetricsServer> m_server;
    bool m_any_failed = false;
    bool m_reader_gone = false;
};

std::optional<Exit> Run::prepare_outputs() {
    if (!m_options.output.empty()) {
        if (!m_outputs.file.open_append(m_options.output)) {
            report("cannot open " + m_outputs.file.error());
            return Exit::cannot_write;
        }
        m_outputs.to_file = true;
        if (m_options.format == Format::csv && m_outputs.file.is_new() &&
            m_outputs.file.write_line(csv_header()) != WriteResult::written) {
            report("cannot write " + m_outputs.file.error());
            return Exit::cannot_write;
        }
    }
    m_outputs.to_standard = !m_outputs.to_file && !m_options.quiet;
    if (m_outputs.to_standard && m_options.format == Format::csv) {
        switch (m_outputs.standard.write_line(csv_header())) {
        case WriteResult::written:
            break;
        case WriteResult::closed:
            m_reader_gone = true;
            break;
        case WriteResult::failed:
            report("cannot write " + m_outputs.standard.error());
            return Exit::cannot_write;
        }
    }
    return std::nullopt;
}

std::optional<Exit> Run::open_ports() {
    bool uses_devices = false;
    for (const PortChoice& port : m_options.ports)
        uses_devices = uses_devices || !port.device.empty();
    if (uses_devices) {
        try {
            m_private_map = std::make_unique<PrivatePortMap>(m_options.ports);
        } catch (const std::runtime_error& error) {
            report(error.what());
            return Exit::no_port;
        }
    }

    bool no_port = false;
    bool no_probe = false;
    for (std::size_t i = 0; i < m_options.ports.size(); ++i) {
        const PortChoice& choice = m_options.ports[i];
        const int com_number = m_private_map ? m_private_map->com_number(i) : choice.com_number;
        m_ports.push_back(std::make_unique<ProbePort>(choice.label, com_number));
        s_open_failure.clear();
        const OpenOutcome outcome = m_ports.back()->open();
        if (m_metrics)
            m_metrics->record_open(choice.label, outcome == OpenOutcome::ready);
        switch (outcome) {
        case OpenOutcome::ready:
            break;
        case OpenOutcome::no_port: {
            std::string line = s_open_failure.empty() ? choice.label + ": the port cannot be opened"
                                                      : s_open_failure;
            if (m_private_map)
                line = m_private_map->user_line(i, line);
            report(line);
            no_port = true;
            break;
        }
        case OpenOutcome::bad_settings:
            report(choice.label +
                   ": the port refuses 9600 baud, no parity, 8 data bits, 1 stop bit");
            no_port = true;
            break;
        case OpenOutcome::no_probe:
            report(choice.label + ": no probe answered identify");
            no_probe = true;
            break;
        }
    }
    if (no_port)
        return Exit::no_port;
    if (no_probe)
        return Exit::no_probe;
    return write_textfile();
}

// Before any port is opened, so that a metrics address or file that cannot be had ends the
// run before it touches a port.
std::optional<Exit> Run::start_metrics() {
    if (!m_options.serve && m_options.textfile.empty())
        return std::nullopt;
    std::vector<std::string> labels;
    for (const PortChoice& port : m_options.ports)
        labels.push_back(port.label);
    m_metrics = std::make_unique<Metrics>(labels);
    if (m_options.serve) {
        m_server = std::make_unique<MetricsServer>(*m_metrics);
        if (!m_server->start(*m_options.serve)) {
            report(m_server->error());
            return Exit::cannot_serve;
        }
        report("serving metrics on " + m_server->url());
    }
    return write_textfile();
}

std::optional<Exit> Run::write_textfile() {
    if (m_options.textfile.empty())
        return std::nullopt;
    std::string error;
    if (zelt_read::write_textfile(m_options.textfile, m_metrics->render(), error))
        return std::nullopt;
    report("cannot write the metrics: " + error);
    return Exit::cannot_write;
}

std::optional<Exit> Run::write_record(const ReadingRecord& record) {
    const std::string line = format_record(record, m_options.format);
    m_outputs.live.clear();
    if (m_outputs.to_file && m_outputs.file.write_line(line) != WriteResult::written) {
        report("cannot write " + m_outputs.file.error());
        return Exit::cannot_write;
    }
    if (m_outputs.to_standard && !m_reader_gone) {
        switch (m_outputs.standard.write_line(line)) {
        case WriteResult::written:
            break;
        case WriteResult::closed:
            // Whoever read the lines has gone: the run ends as if stopped.
            m_reader_gone = true;
            break;
        case WriteResult::failed:
            report("cannot write " + m_outputs.standard.error());
            return Exit::cannot_write;
        }
    }
    m_outputs.live.record(record);
    m_outputs.live.draw();
    return std::nullopt;
}

std::optional<Exit> Run::read_round() {
    for (const auto& port : m_ports) {
        if (m_stop.requested() || m_reader_gone)
            break;
        const ReadingRecord record =
            port->read(std::chrono::system_clock::now(), m_options.binary, m_options.ascii);
        m_any_failed = m_any_failed || record.failed();
        if (m_metrics)
            m_metrics->record(record, port->bytes_dropped());
        if (auto exit = write_record(record))
            return exit;
    }
    return write_textfile();
}

SteadyTime Run::until_on_steady_clock() const {
    const auto left = *m_options.until - std::chrono::system_clock::now();
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(left);
}

bool Run::until_reached() const {
    return m_options.until && std::chrono::system_clock::now() >= *m_options.until;
}

int Run::execute() {
    if (auto exit = prepare_outputs())
        return exit_status(*exit);
    if (auto exit = start_metrics())
        return exit_status(*exit);
    if (auto exit = open_ports())
        return exit_status(*exit);

    const long long rounds =
        m_options.count ? *m_options.count : (m_options.runs_until_stopped() ? -1 : 1);
    Schedule schedule(m_options.interval, std::chrono::steady_clock::now());
    for (long long taken = 0; rounds < 0 || taken < rounds; ++taken) {
        if (taken > 0) {
            SteadyTime next = schedule.next_start(std::chrono::steady_clock::now());
            if (m_options.until)
                next = std::min(next, until_on_steady_clock());
            if (!m_stop.wait_until(next))
                break;
        }
        if (m_stop.requested() || m_reader_gone || until_reached())
            break;
        if (auto exit = read_round()) {
            m_outputs.live.finish();
            return exit_status(*exit);
        }
    }
    m_outputs.live.finish();
    return exit_status(m_any_failed ? Exit::failed_readings : Exit::ok);
}

} // namespace

int run_readings(const ReadOptions& options, std::ostream& err) {
    Run run(options, err);
    return run.execute();
}

} // namespace zelt_read
