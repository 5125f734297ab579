// The scenarios: receive count, exchanges with an instant and a 9600-paced device, time-outs
// on an empty port, bulk in and out, and open + configure + close.
#include "bench/comparison/scenarios.h"

#include "tests/support/mapped_pty.h"
#include "bench/comparison/measures.h"
#include "bench/comparison/device_thread.h"

#include <functional>
#include <termios.h>

namespace comparison {
namespace {

// Exchange and empty-port reads give up after 100 ms; bulk transfers get 20 s for `bulk_bytes` (8
// MiB by default).
constexpr int k_exchange_timeout_ms = 100;
constexpr int k_empty_timeout_ms = 100;
constexpr int k_bulk_timeout_ms = 20000;
constexpr double k_mib = 1024.0 * 1024.0;
// The number of bulk transfers whose median is reported.
constexpr int k_bulk_runs = 5;

using Run =
    std::function<std::vector<double>(Contender&, test_support::MappedPty&, const Settings&)>;

// Wraps a Run with the shared steps: flush both pty ends, open, measure and close. If the
// contender cannot open, the result is empty, which means the contender could not run the
// scenario.
class StepScenario final : public Scenario {
public:
    StepScenario(std::vector<Figure> figures, Run run)
        : m_figures(std::move(figures)), m_run(std::move(run)) {}
    std::vector<Figure> figures() const override { return m_figures; }
    std::vector<double> run(Contender& contender, test_support::MappedPty& pty,
                            const Settings& settings) const override {
        // Nothing left over from the contender before.
        tcflush(pty.slave(), TCIOFLUSH);
        tcflush(pty.master(), TCIOFLUSH);
        // close() is reached only after a successful open, so every step starts and ends with the
        // port closed.
        if (!contender.open())
            return {};
        std::vector<double> values = m_run(contender, pty, settings);
        contender.close();
        return values;
    }

private:
    std::vector<Figure> m_figures;
    Run m_run;
};

// Wall time per receive_count() call on an empty port. For example, 20000 calls in 4 ms give 200
// ns. If any call reports waiting bytes, the port was not empty and the figure is dropped.
std::vector<double> receive_count(Contender& contender, test_support::MappedPty&,
                                  const Settings& settings) {
    int waiting = 0;
    std::int64_t start = wall_ns();
    for (int i = 0; i < settings.receive_count_calls; ++i)
        waiting += contender.receive_count();
    std::int64_t took = wall_ns() - start;
    if (waiting != 0)
        return {};
    return {static_cast<double>(took) / settings.receive_count_calls};
}

std::vector<double> exchanges(Contender& contender, test_support::MappedPty& pty, DeviceMode mode,
                              int count) {
    // The peer answers on the master end for as long as this function runs and stops when `peer`
    // goes out of scope.
    DeviceThread peer(pty.master(), mode);
    // One byte beyond `k_reply_bytes` as room.
    char reply[k_reply_bytes + 1];
    // A few to settle the caches and the peer's first wake-up.
    for (int i = 0; i < 5; ++i)
        contender.exchange('B', reply, k_reply_bytes, k_exchange_timeout_ms);
    std::vector<double> latency_us;
    int failures = 0;
    // The CPU figure uses this thread's clock, so the peer thread's work is left out. It is
    // divided by `count` to give microseconds per exchange.
    std::int64_t cpu_start = thread_cpu_ns();
    for (int i = 0; i < count; ++i) {
        std::int64_t start = wall_ns();
        std::size_t got = contender.exchange('B', reply, k_reply_bytes, k_exchange_timeout_ms);
        latency_us.push_back(static_cast<double>(wall_ns() - start) / 1000.0);
        failures += got == k_reply_bytes ? 0 : 1;
    }
    double cpu_us = static_cast<double>(thread_cpu_ns() - cpu_start) / 1000.0 / count;
    // One short reply drops the whole scenario rather than skewing the percentiles.
    if (failures != 0)
        return {};
    // Nearest rank: with 300 exchanges, p99 is index 0.99 × 299 + 0.5 = 296.5, which becomes 296
    // in the sorted latencies.
    return {percentile(latency_us, 0.5), percentile(latency_us, 0.99), cpu_us};
}

// Both reads must time out empty. CPU time rather than wall time is measured, since wall time
// would just be the 100 ms time-out. The two figures show how much the contender spins while it
// waits for one byte and for `k_reply_bytes`.
std::vector<double> time_outs(Contender& contender, test_support::MappedPty&,
                              const Settings& settings) {
    char buffer[k_reply_bytes + 1];
    std::int64_t one_byte = 0;
    std::int64_t two_bytes = 0;
    for (int i = 0; i < settings.time_outs; ++i) {
        std::int64_t start = thread_cpu_ns();
        if (contender.read_one(k_empty_timeout_ms))
            return {};
        std::int64_t middle = thread_cpu_ns();
        if (contender.read_all(buffer, k_reply_bytes, k_empty_timeout_ms) != 0)
            return {};
        one_byte += middle - start;
        two_bytes += thread_cpu_ns() - middle;
    }
    // Dividing nanosecond totals by runs × 1e6 gives milliseconds per run. For example, 150,000 ns
    // over 3 runs gives 0.05 ms.
    double runs_ms = settings.time_outs * 1e6;
    return {static_cast<double>(one_byte) / runs_ms, static_cast<double>(two_bytes) / runs_ms};
}

// One bulk transfer: the bytes that went, and the wall and CPU time they took.
struct Transfer {
    std::size_t moved = 0;
    std::int64_t wall_ns = 0;
    std::int64_t cpu_ns = 0;
};

// The wall clock starts first and stops last, so the wall interval encloses the CPU interval.
template <typename Move> Transfer timed(Move move) {
    std::int64_t wall_start = wall_ns();
    std::int64_t cpu_start = thread_cpu_ns();
    Transfer transfer;
    transfer.moved = move();
    transfer.cpu_ns = thread_cpu_ns() - cpu_start;
    transfer.wall_ns = wall_ns() - wall_start;
    return transfer;
}

// MiB/s and CPU ms per MiB, each the median of a few transfers: one transfer is short enough
// for a burst of load to halve it.
std::vector<double> median_of_runs(std::size_t bytes, const std::function<Transfer()>& run) {
    std::vector<double> rates;
    std::vector<double> cpu;
    // With 8 MiB moved in 0.5 s wall time and 40 ms CPU, the rate is 16 MiB/s and the cost is 5
    // ms/MiB. Any transfer that moves fewer bytes drops the figures.
    double mib = static_cast<double>(bytes) / k_mib;
    for (int i = 0; i < k_bulk_runs; ++i) {
        Transfer transfer = run();
        if (transfer.moved != bytes)
            return {};
        rates.push_back(mib / (static_cast<double>(transfer.wall_ns) / 1e9));
        cpu.push_back(static_cast<double>(transfer.cpu_ns) / 1e6 / mib);
    }
    return {median(rates), median(cpu)};
}

std::vector<double> bulk_in(Contender& contender, test_support::MappedPty& pty,
                            const Settings& settings) {
    std::vector<char> buffer(settings.bulk_bytes + 1);
    // Each run builds a fresh flood peer that sends `bulk_bytes` and is destroyed at the end of
    // the run, so no data carries over between runs.
    return median_of_runs(settings.bulk_bytes, [&] {
        DeviceThread peer(pty.master(), DeviceMode::flood, settings.bulk_bytes);
        return timed([&] {
            return contender.read_all(buffer.data(), settings.bulk_bytes, k_bulk_timeout_ms);
        });
    });
}

std::vector<double> bulk_out(Contender& contender, test_support::MappedPty& pty,
                             const Settings& settings) {
    std::vector<char> data(settings.bulk_bytes, 'y');
    return median_of_runs(settings.bulk_bytes, [&] {
        // A draining peer empties the master end, so the writes keep flowing.
        DeviceThread peer(pty.master(), DeviceMode::drain);
        return timed(
            [&] { return contender.write_all(data.data(), data.size(), k_bulk_timeout_ms); });
    });
}

// Runs outside StepScenario: each step opens and closes by itself.
class OpenCloseScenario final : public Scenario {
public:
    std::vector<Figure> figures() const override {
        return {{"open + configure + close", "us", Better::lower},
                {"open + configure + close, field by field", "us", Better::lower}};
    }
    // Both variants must succeed; time_per_run() returns 0 for a failed run, which turns the
    // scenario into an empty result.
    std::vector<double> run(Contender& contender, test_support::MappedPty&,
                            const Settings& settings) const override {
        double whole =
            time_per_run(settings.opens, [&] { return contender.open_configure_close(); });
        double by_field = time_per_run(
            settings.opens, [&] { return contender.open_configure_close_field_by_field(); });
        if (whole == 0 || by_field == 0)
            return {};
        return {whole, by_field};
    }

private:
    // Microseconds per run after one that warms up; 0 when a run failed.
    static double time_per_run(int runs, const std::function<bool()>& run) {
        // The warm-up run's result is ignored.
        run();
        std::int64_t start = wall_ns();
        for (int i = 0; i < runs; ++i) {
            if (!run())
                return 0;
        }
        // For example, 200 runs in 10 ms give 10,000,000 / 1000 / 200 = 50 µs.
        return static_cast<double>(wall_ns() - start) / 1000.0 / runs;
    }
};

} // namespace

// Each scenario's figures are listed in the same order as the values its run returns.
std::vector<std::unique_ptr<Scenario>> all_scenarios() {
    std::vector<std::unique_ptr<Scenario>> scenarios;
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"receive count, empty port", "ns", Better::lower}}, receive_count));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"exchange, instant device: p50", "us", Better::lower},
                            {"exchange, instant device: p99", "us", Better::lower},
                            {"exchange, instant device: CPU", "us", Better::lower}},
        [](Contender& contender, test_support::MappedPty& pty, const Settings& settings) {
            return exchanges(contender, pty, DeviceMode::answer_at_once,
                             settings.exchanges_at_once);
        }));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"exchange, 9600-paced device: p50", "us", Better::lower},
                            {"exchange, 9600-paced device: p99", "us", Better::lower},
                            {"exchange, 9600-paced device: CPU", "us", Better::lower}},
        [](Contender& contender, test_support::MappedPty& pty, const Settings& settings) {
            return exchanges(contender, pty, DeviceMode::answer_at_9600,
                             settings.exchanges_at_9600);
        }));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"100 ms time-out, 1 byte: CPU", "ms", Better::lower},
                            {"100 ms time-out, 2 bytes: CPU", "ms", Better::lower}},
        time_outs));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"bulk in", "MiB/s", Better::higher},
                            {"bulk in: CPU", "ms/MiB", Better::lower}},
        bulk_in));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"bulk out", "MiB/s", Better::higher},
                            {"bulk out: CPU", "ms/MiB", Better::lower}},
        bulk_out));
    scenarios.push_back(std::make_unique<OpenCloseScenario>());
    return scenarios;
}

} // namespace comparison
