// The scenarios: receive count, exchanges with an instant and a 9600-paced device, time-outs
// on an empty port, bulk in and out, and open + configure + close.
#include "scenarios.h"

#include "mapped_pty.h"
#include "measures.h"
#include "pty_peer.h"

#include <functional>
#include <termios.h>

namespace comparison {
namespace {

constexpr int k_exchange_timeout_ms = 100;
constexpr int k_empty_timeout_ms = 100;
constexpr int k_bulk_timeout_ms = 20000;
constexpr double k_mib = 1024.0 * 1024.0;
constexpr int k_bulk_runs = 3;

using Run =
    std::function<std::vector<double>(Contender&, test_support::MappedPty&, const Settings&)>;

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

std::vector<double> exchanges(Contender& contender, test_support::MappedPty& pty, PeerMode mode,
                              int count) {
    PtyPeer peer(pty.master(), mode);
    char reply[k_reply_bytes + 1];
    // A few to settle the caches and the peer's first wake-up.
    for (int i = 0; i < 5; ++i)
        contender.exchange('B', reply, k_reply_bytes, k_exchange_timeout_ms);
    std::vector<double> latency_us;
    int failures = 0;
    std::int64_t cpu_start = thread_cpu_ns();
    for (int i = 0; i < count; ++i) {
        std::int64_t start = wall_ns();
        std::size_t got = contender.exchange('B', reply, k_reply_bytes, k_exchange_timeout_ms);
        latency_us.push_back(static_cast<double>(wall_ns() - start) / 1000.0);
        failures += got == k_reply_bytes ? 0 : 1;
    }
    double cpu_us = static_cast<double>(thread_cpu_ns() - cpu_start) / 1000.0 / count;
    if (failures != 0)
        return {};
    return {percentile(latency_us, 0.5), percentile(latency_us, 0.99), cpu_us};
}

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
    double runs_ms = settings.time_outs * 1e6;
    return {static_cast<double>(one_byte) / runs_ms, static_cast<double>(two_bytes) / runs_ms};
}

// MiB/s of one transfer of `bytes`, or 0 when not all of them went.
double throughput(std::size_t bytes, std::size_t moved, std::int64_t start) {
    double seconds = static_cast<double>(wall_ns() - start) / 1e9;
    return moved == bytes ? static_cast<double>(bytes) / k_mib / seconds : 0;
}

// The median of a few transfers: one transfer is short enough for a burst of load to halve it.
std::vector<double> median_of_runs(const std::function<double()>& transfer) {
    std::vector<double> runs;
    for (int i = 0; i < k_bulk_runs; ++i) {
        double rate = transfer();
        if (rate == 0)
            return {};
        runs.push_back(rate);
    }
    return {median(runs)};
}

std::vector<double> bulk_in(Contender& contender, test_support::MappedPty& pty,
                            const Settings& settings) {
    std::vector<char> buffer(settings.bulk_bytes + 1);
    return median_of_runs([&] {
        PtyPeer peer(pty.master(), PeerMode::flood, settings.bulk_bytes);
        std::int64_t start = wall_ns();
        std::size_t got = contender.read_all(buffer.data(), settings.bulk_bytes, k_bulk_timeout_ms);
        return throughput(settings.bulk_bytes, got, start);
    });
}

std::vector<double> bulk_out(Contender& contender, test_support::MappedPty& pty,
                             const Settings& settings) {
    std::vector<char> data(settings.bulk_bytes, 'y');
    return median_of_runs([&] {
        PtyPeer peer(pty.master(), PeerMode::drain);
        std::int64_t start = wall_ns();
        std::size_t put = contender.write_all(data.data(), data.size(), k_bulk_timeout_ms);
        return throughput(settings.bulk_bytes, put, start);
    });
}

// Runs outside StepScenario: each step opens and closes by itself.
class OpenCloseScenario final : public Scenario {
public:
    std::vector<Figure> figures() const override {
        return {{"open + configure + close", "us", Better::lower}};
    }
    std::vector<double> run(Contender& contender, test_support::MappedPty&,
                            const Settings& settings) const override {
        contender.open_configure_close();
        std::int64_t start = wall_ns();
        for (int i = 0; i < settings.opens; ++i) {
            if (!contender.open_configure_close())
                return {};
        }
        return {static_cast<double>(wall_ns() - start) / 1000.0 / settings.opens};
    }
};

} // namespace

std::vector<std::unique_ptr<Scenario>> all_scenarios() {
    std::vector<std::unique_ptr<Scenario>> scenarios;
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"receive count, empty port", "ns", Better::lower}}, receive_count));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"exchange, instant device: p50", "us", Better::lower},
                            {"exchange, instant device: p99", "us", Better::lower},
                            {"exchange, instant device: CPU", "us", Better::lower}},
        [](Contender& contender, test_support::MappedPty& pty, const Settings& settings) {
            return exchanges(contender, pty, PeerMode::answer_at_once, settings.exchanges_at_once);
        }));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"exchange, 9600-paced device: p50", "us", Better::lower},
                            {"exchange, 9600-paced device: p99", "us", Better::lower},
                            {"exchange, 9600-paced device: CPU", "us", Better::lower}},
        [](Contender& contender, test_support::MappedPty& pty, const Settings& settings) {
            return exchanges(contender, pty, PeerMode::answer_at_9600, settings.exchanges_at_9600);
        }));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"100 ms time-out, 1 byte: CPU", "ms", Better::lower},
                            {"100 ms time-out, 2 bytes: CPU", "ms", Better::lower}},
        time_outs));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"bulk in", "MiB/s", Better::higher}}, bulk_in));
    scenarios.push_back(std::make_unique<StepScenario>(
        std::vector<Figure>{{"bulk out", "MiB/s", Better::higher}}, bulk_out));
    scenarios.push_back(std::make_unique<OpenCloseScenario>());
    return scenarios;
}

} // namespace comparison
