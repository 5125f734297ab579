// serial_comparison: raw termios, COMLINK and libserialport on the same ptys, interleaved in
// one process, round after round; prints each figure's medians and the medians of the ratios
// COMLINK/raw and COMLINK/libserialport taken inside each round, with two floors: raw against
// an identical raw (the noise of the machine) and COMLINK against raw that makes COMLINK's
// hang-up check after each read of nothing.
#include "bench/comparison/contender.h"
#include "tests/support/mapped_pty.h"
#include "bench/comparison/measures.h"
#include "bench/comparison/scenarios.h"
#include "bench/comparison/syscall_count.h"
#include "zelt_version.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>

namespace comparison {
namespace {

constexpr int k_com_number = 47;
// Each open, configure and receive-count figure is averaged over 20 runs. The 100 ms time-out runs
// only twice, since each run lasts that long.
constexpr int k_counted_runs = 20;
constexpr int k_counted_time_outs = 2;

using Contenders = std::vector<std::unique_ptr<Contender>>;

// The order here is the order of the round rotation in main: raw, COMLINK, libserialport, raw
// twin, raw+check.
Contenders make_contenders(const PortNames& names) {
    Contenders contenders;
    contenders.push_back(make_raw_contender(names));
    contenders.push_back(make_comlink_contender(names));
    contenders.push_back(make_libserialport_contender(names));
    contenders.push_back(make_raw_twin_contender(names));
    contenders.push_back(make_raw_hang_up_check_contender(names));
    return contenders;
}

// A ratio taken inside each round: `over`'s value over `under`'s.
struct RatioColumn {
    // `over` and `under` must match contenders' name() strings exactly; a column whose names match
    // none collects no ratios.
    const char* over;
    const char* under;
};

constexpr RatioColumn k_ratio_columns[] = {
    {"COMLINK", "raw"},
    {"COMLINK", "libserialport"},
    {"COMLINK", "raw+check"},
    {"raw twin", "raw"},
};
constexpr std::size_t k_ratio_count = std::size(k_ratio_columns);

// Values of one figure: per contender name, one per round.
using Samples = std::map<std::string, std::vector<double>>;

struct Row {
    Figure figure;
    Samples samples;
    // Ratios inside each round, one list per column of k_ratio_columns.
    std::array<std::vector<double>, k_ratio_count> ratios;
};

// One value over the other: for a time a multiple, for a throughput a share.
double ratio(double over, double under) {
    // A zero `under` yields 0 instead of dividing by zero. For example, over 3 and under 2 give
    // 1.5.
    return under == 0 ? 0 : over / under;
}

// Returns a copy, or an empty list when the contender has no samples for this figure.
std::vector<double> samples_of(const Row& row, const std::string& name) {
    auto found = row.samples.find(name);
    return found == row.samples.end() ? std::vector<double>{} : found->second;
}

std::string ratio_text(const std::vector<double>& ratios) {
    if (ratios.empty())
        return "n/a";
    auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", median(ratios), *low, *high);
    return text;
}

// Three significant digits, so 0.012345 prints as 0.0123.
std::string value_text(const std::vector<double>& values) {
    if (values.empty())
        return "n/a";
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3g [%.3g-%.3g]", median(values), *low, *high);
    return text;
}

// The figures fill rows[first] through rows[first + figures.size() - 1]. A contender's values are
// used only when there is exactly one per figure, and negative values are skipped. A ratio is
// added only when both of its contenders have a value in this same round.
void record_round(std::vector<Row>& rows, std::size_t first, const std::vector<Figure>& figures,
                  const std::map<std::string, std::vector<double>>& by_contender) {
    for (std::size_t i = 0; i < figures.size(); ++i) {
        Row& row = rows[first + i];
        std::map<std::string, double> value;
        for (const auto& [name, values] : by_contender) {
            // A negative value is a count the tracer could not take.
            if (values.size() == figures.size() && values[i] >= 0) {
                row.samples[name].push_back(values[i]);
                value[name] = values[i];
            }
        }
        for (std::size_t c = 0; c < k_ratio_count; ++c) {
            const RatioColumn& column = k_ratio_columns[c];
            if (value.count(column.over) != 0 && value.count(column.under) != 0)
                row.ratios[c].push_back(ratio(value[column.over], value[column.under]));
        }
    }
}

void print_table(const std::vector<Row>& rows, int rounds) {
    std::printf("\nMedians of %d interleaved rounds, [lowest-highest]; ratios taken inside each "
                "round.\nFor MiB/s a ratio above 1 means COMLINK is faster; for "
                "times, below 1.\n\n",
                rounds);
    // These names fix the column order and must match the contenders' name() strings.
    const char* const names[] = {"raw", "COMLINK", "libserialport", "raw twin", "raw+check"};
    std::printf("| What | unit |");
    for (const char* name : names)
        std::printf(" %s |", name);
    for (const RatioColumn& column : k_ratio_columns)
        std::printf(" %s/%s |", column.over, column.under);
    std::printf("\n|---|---|");
    for (std::size_t i = 0; i < std::size(names) + k_ratio_count; ++i)
        std::printf("---|");
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("| %s | %s |", row.figure.what.c_str(), row.figure.unit.c_str());
        for (const char* name : names)
            std::printf(" %s |", value_text(samples_of(row, name)).c_str());
        for (const auto& ratios : row.ratios)
            std::printf(" %s |", ratio_text(ratios).c_str());
        std::printf("\n");
    }
}

// CPU of 100 plain sleeps of a millisecond: what each wake from a timer costs here.
double cpu_of_millisecond_sleeps() {
    // Only this thread's CPU time counts, in milliseconds.
    std::int64_t start = thread_cpu_ns();
    for (int i = 0; i < 100; ++i) {
        timespec millisecond{0, 1'000'000};
        nanosleep(&millisecond, nullptr);
    }
    return static_cast<double>(thread_cpu_ns() - start) / 1e6;
}

// System calls are counted once, before any peer thread runs: the tracer forks.
std::vector<Row> count_system_calls(const PortNames& names) {
    // Each count row receives one value per contender. A count the tracer could not take becomes
    // -1, which record_round leaves out.
    std::vector<Row> rows(4);
    rows[0].figure = {"open + configure + close: system calls", "calls", Better::lower};
    rows[1].figure = {"open + configure + close, field by field: system calls", "calls",
                      Better::lower};
    rows[2].figure = {"receive count: system calls", "calls", Better::lower};
    rows[3].figure = {"100 ms time-out, 1 byte: system calls", "calls", Better::lower};
    std::map<std::string, std::vector<double>> counts;
    for (auto& contender : make_contenders(names)) {
        Contender& c = *contender;
        std::vector<double>& mine = counts[c.name()];
        mine.push_back(
            system_calls_per_run([&] { c.open_configure_close(); }, k_counted_runs).value_or(-1));
        mine.push_back(
            system_calls_per_run([&] { c.open_configure_close_field_by_field(); }, k_counted_runs)
                .value_or(-1));
        // The receive-count and time-out counts need an open port; when the open fails, both are
        // recorded as -1.
        bool opened = c.open();
        mine.push_back(
            opened ? system_calls_per_run([&] { c.receive_count(); }, k_counted_runs).value_or(-1)
                   : -1);
        mine.push_back(
            opened
                ? system_calls_per_run([&] { c.read_one(100); }, k_counted_time_outs).value_or(-1)
                : -1);
        c.close();
    }
    std::vector<Figure> figures;
    for (const Row& row : rows)
        figures.push_back(row.figure);
    record_round(rows, 0, figures, counts);
    return rows;
}

} // namespace
} // namespace comparison

int main(int argc, char** argv) {
    using namespace comparison;
    CLI::App app{"Raw termios, COMLINK and libserialport on ptys, interleaved in one process."};
    app.set_version_flag("--version", ZELT_VERSION_STRING);
    int rounds = 9;
    std::size_t bulk_mib = 8;
    app.add_option("--rounds", rounds, "interleaved rounds (medians are taken over them)")
        ->check(CLI::Range(1, 100));
    app.add_option("--bulk-mib", bulk_mib, "MiB moved each way in the bulk steps")
        ->check(CLI::Range(1, 256));
    std::string only;
    app.add_option("--only", only,
                   "run only the steps whose figures' names contain this text (no counting)");
    // On a parse error, --help or --version, this returns from main with the parser's exit code.
    CLI11_PARSE(app, argc, argv);

    test_support::MappedPty pty(k_com_number);
    PortNames names{pty.slave_path(), k_com_number};
    Settings settings;
    // MiB to bytes: the default of 8 gives 8,388,608.
    settings.bulk_bytes = bulk_mib << 20;

    std::vector<Row> rows = only.empty() ? count_system_calls(names) : std::vector<Row>{};
    auto scenarios = all_scenarios();
    // Scenarios with no figure containing `only` are removed. An empty `only` is found in every
    // name, so all scenarios stay.
    std::erase_if(scenarios, [&](const auto& scenario) {
        for (const Figure& figure : scenario->figures()) {
            if (figure.what.find(only) != std::string::npos)
                return false;
        }
        return true;
    });
    // The index of each scenario's first row, counted after any system-call rows.
    std::vector<std::size_t> first_row;
    for (const auto& scenario : scenarios) {
        first_row.push_back(rows.size());
        for (const Figure& figure : scenario->figures())
            rows.push_back(Row{figure, {}, {}});
    }

    // The contenders are created once and reused in every round and scenario.
    Contenders contenders = make_contenders(names);
    std::vector<double> sleep_floor_ms;
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        sleep_floor_ms.push_back(cpu_of_millisecond_sleeps());
        for (std::size_t s = 0; s < scenarios.size(); ++s) {
            std::map<std::string, std::vector<double>> by_contender;
            // Each round starts with another contender, so none is always first.
            for (std::size_t k = 0; k < contenders.size(); ++k) {
                // With five contenders, round 2 runs in the order libserialport, raw twin,
                // raw+check, raw, COMLINK.
                Contender& contender = *contenders[(k + round) % contenders.size()];
                // The scenario returns one value per figure, in the order its figures() lists
                // them.
                by_contender[contender.name()] = scenarios[s]->run(contender, pty, settings);
            }
            record_round(rows, first_row[s], scenarios[s]->figures(), by_contender);
        }
    }
    print_table(rows, rounds);
    std::printf("\nFor scale: 100 sleeps of 1 ms (nanosleep) cost %.2f ms of CPU on this machine "
                "(median of the rounds), the least any wait that pauses about a millisecond at "
                "a time can cost in 100 ms.\n",
                median(sleep_floor_ms));
    return 0;
}
