// The reading loop of zelt-read.
#include "tools/zelt-read/reading_run.h"

#include "tools/zelt-read/line_sink.h"
#include "tools/zelt-read/live_line.h"
#include "tools/zelt-read/metrics.h"
#include "tools/zelt-read/metrics_server.h"
#include "tools/zelt-read/metrics_textfile.h"
#include "tools/zelt-read/private_port_map.h"
#include "tools/zelt-read/probe_port.h"
#include "tools/zelt-read/record_format.h"
#include "tools/zelt-read/schedule.h"
#include "tools/zelt-read/stop_signals.h"

#include "tools/zelt-read/run_stop.h"

#include "platform/port_info/open_report.h"
#include "platform/port_info/printable.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace zelt_read {
namespace {

// Each thread keeps the open failure it met, so that ports opened side by side keep theirs.
thread_local std::string t_open_failure;

// The hook that OpenFailureCapture installs. A later failure on the same thread replaces an
// earlier one, so each thread keeps only its last line.
void keep_open_failure(const char* line) {
    t_open_failure = line;
}

// Sends open failures here instead of straight to standard error, so that zelt-read names the
// port as the user gave it.
class OpenFailureCapture {
public:
    // The previous hook is saved here and put back on destruction. Because Run holds this capture
    // as a member, it covers the whole run, including opens repeated from the reader threads.
    OpenFailureCapture() : m_previous(platform::comm::set_open_report_hook(keep_open_failure)) {}
    ~OpenFailureCapture() { platform::comm::set_open_report_hook(m_previous); }
    OpenFailureCapture(const OpenFailureCapture&) = delete;
    OpenFailureCapture& operator=(const OpenFailureCapture&) = delete;

private:
    platform::comm::OpenReportHook m_previous;
};

// Tells the main thread that a port's thread has ended.
class WakeEvent {
public:
    // A nonblocking eventfd counter. signal adds 1, and clear reads the counter and resets it to
    // zero, so the next wait blocks again. If eventfd fails, m_fd is -1: the destructor skips
    // close, and signal and clear return errors that are ignored.
    WakeEvent() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeEvent() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;
    void signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
    }
    void clear() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(m_fd, &count, sizeof count);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// to_file and to_standard are set once, in prepare_outputs, and decide which sinks write_record
// uses. The live line is updated after each record either way.
struct Outputs {
    LineSink file;     // --output, when given
    LineSink standard; // reading lines when there is no --output and no --quiet
    bool to_file = false;
    bool to_standard = false;
    LiveLine live;
};

// Used once. execute prepares outputs, then metrics, then opens the ports, and then gives each
// port its own reader thread. Those threads share the members below.
class Run {
public:
    Run(const ReadOptions& options, std::ostream& err) : m_options(options), m_err(err) {}
    int execute();

private:
    std::optional<Exit> prepare_outputs();
    std::optional<Exit> open_ports();
    std::optional<Exit> start_metrics();
    std::optional<Exit> write_line(LineSink& sink, const std::string& line);
    std::optional<Exit> write_record(const ReadingRecord& record);
    std::optional<Exit> write_textfile();
    void read_port(ProbePort& port);
    void take_reading(ProbePort& port);
    void end_with(Exit exit);
    bool until_reached() const;
    SteadyTime until_on_steady_clock() const;
    // A message takes the live line's place on a terminal.
    void report(const std::string& message) {
        m_outputs.live.clear();
        m_err << "zelt-read: " << message << std::endl;
    }

    // Held by reference: the caller's ReadOptions must outlive the run, as it does in
    // run_readings.
    const ReadOptions& m_options;
    std::ostream& m_err;
    StopSignals m_signals;
    RunStop m_stop;
    // Failures to open again during the run show as "device gone" readings, not as lines.
    OpenFailureCapture m_open_failures;
    Outputs m_outputs;
    std::unique_ptr<PrivatePortMap> m_private_map;
    std::vector<std::unique_ptr<ProbePort>> m_ports;
    std::unique_ptr<Metrics> m_metrics;
    std::unique_ptr<MetricsServer> m_server;
    // Outputs, the live line, the metrics file and what follows are shared by the ports.
    std::mutex m_output_mutex;
    // These are changed from reader threads only under m_output_mutex. prepare_outputs may set
    // m_reader_gone before any thread starts.
    bool m_any_failed = false;
    bool m_reader_gone = false;
    // Holds the first fatal exit. end_with never replaces it.
    std::optional<Exit> m_exit;
    // Set just before the readers start. Every port's schedule counts from it.
    SteadyTime m_start;
};

std::optional<Exit> Run::prepare_outputs() {
    // "-" means standard output, the same as no --output.
    if (!m_options.output.empty() && m_options.output != "-") {
        for (;;) {
            const OpenResult opened = m_outputs.file.open_append(m_options.output);
            if (opened == OpenResult::opened)
                break;
            if (opened == OpenResult::failed) {
                report("cannot open " + m_outputs.file.error());
                return Exit::cannot_write;
            }
            // A FIFO without a reader: tried again until one comes or the run is stopped.
            if (!m_signals.wait_until(std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(100)))
                return Exit::ok;
        }
        m_outputs.file.set_stop(&m_stop.flag());
        m_outputs.to_file = true;
        // The header is written only to a new file, so appending to an existing CSV log does not
        // repeat it.
        if (m_options.format == Format::csv && m_outputs.file.is_new() &&
            m_outputs.file.write_line(csv_header()) != WriteResult::written) {
            report("cannot write " + m_outputs.file.error());
            return Exit::cannot_write;
        }
    }
    // With --output FILE, no reading lines go to standard output, even without -q.
    m_outputs.to_standard = !m_outputs.to_file && !m_options.quiet;
    if (m_outputs.to_standard && m_options.format == Format::csv) {
        switch (m_outputs.standard.write_line(csv_header())) {
        case WriteResult::written:
            break;
        case WriteResult::closed:
            // The reader left during the header. The ports are still opened, but execute returns 0
            // before taking any reading.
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

    // Opened side by side: each identify pause is the same 150 ms, whatever the count.
    const std::size_t count = m_options.ports.size();
    // Each opener thread writes only its own index, and the threads are joined before these
    // vectors are read, so no lock is needed.
    std::vector<OpenOutcome> outcomes(count, OpenOutcome::no_port);
    std::vector<std::string> failures(count);
    for (std::size_t i = 0; i < count; ++i) {
        const PortChoice& choice = m_options.ports[i];
        const int com_number = m_private_map ? m_private_map->com_number(i) : choice.com_number;
        m_ports.push_back(std::make_unique<ProbePort>(choice.label, com_number, m_stop.flag()));
    }
    {
        std::vector<std::thread> openers;
        for (std::size_t i = 0; i < count; ++i)
            openers.emplace_back([&, i] {
                // Cleared first, so a failure line left on the thread cannot be taken for this
                // port's.
                t_open_failure.clear();
                outcomes[i] = m_ports[i]->open();
                failures[i] = t_open_failure;
            });
        for (std::thread& opener : openers)
            opener.join();
    }

    bool no_port = false;
    std::size_t no_probe = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& label = m_options.ports[i].label;
        const std::string shown = platform::comm::printable(label);
        // start_metrics runs before this, so m_metrics already exists whenever metrics were asked
        // for.
        if (m_metrics)
            m_metrics->record_open(label, outcomes[i] == OpenOutcome::ready);
        switch (outcomes[i]) {
        case OpenOutcome::ready:
            break;
        case OpenOutcome::no_port: {
            // The library's line escapes what it names already.
            std::string line =
                failures[i].empty() ? shown + ": the port cannot be opened" : failures[i];
            if (m_private_map)
                line = m_private_map->user_line(i, line);
            report(line);
            no_port = true;
            break;
        }
        case OpenOutcome::bad_settings:
            report(shown + ": the port refuses 9600 baud, no parity, 8 data bits, 1 stop bit");
            no_port = true;
            break;
        case OpenOutcome::no_probe:
            report(shown + ": no probe answered identify" +
                   (count > 1 ? "; it is tried again at each reading" : ""));
            m_ports[i]->reopen_next();
            ++no_probe;
            break;
        }
    }
    // A port that cannot be opened ends the whole run, even when others are ready. Silent probes
    // end it only when every port is silent. For example, with three ports and one silent, the
    // other two are read.
    if (no_port)
        return Exit::no_port;
    // With several ports, the others are read while a silent one is tried again.
    if (no_probe == count)
        return Exit::no_probe;
    // Writes the textfile once more, now that the open results are recorded in the metrics.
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
    // Made only when --serve or --textfile is given. Without them, m_metrics stays null and
    // take_reading skips it.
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
    // A non-empty textfile path implies that start_metrics made m_metrics, so the dereference
    // below has an object.
    if (m_options.textfile.empty())
        return std::nullopt;
    std::string error;
    if (zelt_read::write_textfile(m_options.textfile, m_metrics->render(), error))
        return std::nullopt;
    report("cannot write the metrics: " + error);
    return Exit::cannot_write;
}

std::optional<Exit> Run::write_line(LineSink& sink, const std::string& line) {
    switch (sink.write_line(line)) {
    case WriteResult::written:
        break;
    case WriteResult::closed:
        // Whoever read the lines (a FIFO's reader, a pipe) has gone: the run ends as if stopped.
        m_reader_gone = true;
        m_stop.request();
        break;
    case WriteResult::failed:
        report("cannot write " + sink.error());
        return Exit::cannot_write;
    }
    return std::nullopt;
}

std::optional<Exit> Run::write_record(const ReadingRecord& record) {
    const std::string line = format_record(record, m_options.format);
    // The live line is cleared before a line is written, so the two never share a terminal row.
    // Once the reader is gone, records skip the sinks but still update the live line.
    m_outputs.live.clear();
    if (m_outputs.to_file && !m_reader_gone)
        if (auto exit = write_line(m_outputs.file, line))
            return exit;
    if (m_outputs.to_standard && !m_reader_gone)
        if (auto exit = write_line(m_outputs.standard, line))
            return exit;
    m_outputs.live.record(record);
    m_outputs.live.draw();
    return std::nullopt;
}

void Run::end_with(Exit exit) {
    // Only the first exit is kept. For example, if two ports fail to write, the first one's status
    // is returned.
    if (!m_exit)
        m_exit = exit;
    m_stop.request();
}

void Run::take_reading(ProbePort& port) {
    // The reading is taken outside the lock, so ports are read side by side. Only the outputs are
    // serialised.
    const std::optional<ReadingRecord> taken =
        port.read(std::chrono::system_clock::now(), m_options.binary, m_options.ascii);
    std::lock_guard lock(m_output_mutex);
    // A reading that a stop cut short (nullopt) and any reading after a fatal exit are dropped
    // unrecorded.
    if (m_exit || !taken)
        return;
    const ReadingRecord& record = *taken;
    m_any_failed = m_any_failed || record.failed();
    if (m_metrics)
        m_metrics->record(record, port.bytes_dropped());
    if (auto exit = write_record(record))
        return end_with(*exit);
    if (auto exit = write_textfile())
        end_with(*exit);
}

// One port's readings on its own schedule, so that a slow or silent probe delays no other.
void Run::read_port(ProbePort& port) {
    // -1 means no limit. For example, no options give 1, "-n 3" gives 3, and "-i 10" gives -1.
    const long long readings =
        m_options.count ? *m_options.count : (m_options.runs_until_stopped() ? -1 : 1);
    Schedule schedule(m_options.interval, m_start);
    for (long long taken = 0; readings < 0 || taken < readings; ++taken) {
        // The first reading starts at once. Each later wait is cut to --until, so the loop wakes
        // when it arrives.
        if (taken > 0) {
            SteadyTime next = schedule.next_start(std::chrono::steady_clock::now());
            if (m_options.until)
                next = std::min(next, until_on_steady_clock());
            if (!m_stop.wait_until(next))
                break;
        }
        if (m_stop.requested())
            break;
        // Checked after the wait. Reaching --until on any port stops every port.
        if (until_reached()) {
            m_stop.request();
            break;
        }
        take_reading(port);
    }
}

SteadyTime Run::until_on_steady_clock() const {
    // The wall-clock deadline is turned into a steady-clock time afresh on each call, using the
    // wall time left at that moment.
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
    // A signal during setup, or a standard-output reader gone during the header, ends the run
    // before any reading.
    if (m_signals.requested() || m_reader_gone)
        return exit_status(Exit::ok);

    m_start = std::chrono::steady_clock::now();
    WakeEvent ended;
    // The last reader thread to finish signals the event. The main thread then wakes and finds
    // running at 0.
    std::atomic<std::size_t> running{m_ports.size()};
    std::vector<std::thread> readers;
    for (const auto& port : m_ports)
        readers.emplace_back([&, port = port.get()] {
            read_port(*port);
            if (--running == 0)
                ended.signal();
        });
    while (running.load() > 0) {
        // A signal stops all readers. Each one finishes its reading in progress before the joins
        // below return.
        if (m_signals.wait_for_signal_or(ended.fd())) {
            m_stop.request();
            break;
        }
        // Resets the event after a wake without a signal, so the next wait blocks until a reader
        // ends.
        ended.clear();
    }
    for (std::thread& reader : readers)
        reader.join();
    m_outputs.live.finish();
    // A fatal exit outranks failed readings.
    if (m_exit)
        return exit_status(*m_exit);
    return exit_status(m_any_failed ? Exit::failed_readings : Exit::ok);
}

} // namespace

int run_readings(const ReadOptions& options, std::ostream& err) {
    Run run(options, err);
    return run.execute();
}

} // namespace zelt_read
