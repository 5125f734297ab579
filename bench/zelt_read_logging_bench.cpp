// A logging run of zelt-read against zelt-sim: a reading every 0.1 s appended to a CSV log.
// The counters give zelt-read's CPU time per reading (user and system, from wait4) and its
// resident memory at 10 %, 50 % and 95 % of the run, which stays flat when nothing leaks.
// ZELT_READ_BENCH_READINGS sets the number of readings (default 300, half a minute; the full
// run is 10000, about 17 minutes).
#include "child_process.h"
#include "ports_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

long long readings_to_take() {
    const char* text = std::getenv("ZELT_READ_BENCH_READINGS");
    const long long readings = text != nullptr ? std::atoll(text) : 0;
    return readings > 0 ? readings : 300;
}

// A program of the build, its output thrown away, gone with the benchmark.
test_support::Launch quiet_program(std::vector<std::string> argv) {
    test_support::Launch launch;
    launch.argv = std::move(argv);
    launch.out = test_support::Stream::null();
    launch.parent_death_signal = SIGTERM;
    return launch;
}

long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Counts the lines of a growing file by reading what was added since the last call.
class LineCounter {
public:
    explicit LineCounter(std::string path) : m_path(std::move(path)) {}
    long long count() {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(m_offset);
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i)
                m_lines += buffer[i] == '\n';
            m_offset += in.gcount();
        }
        return m_lines;
    }

private:
    std::string m_path;
    std::streamoff m_offset = 0;
    long long m_lines = 0;
};

void ZeltReadLoggingRun(benchmark::State& state) {
    const long long readings = readings_to_take();
    test_support::PortsFolder folder("zelt-read-bench");
    test_support::ChildProcess sim;
    test_support::Launch sim_launch = quiet_program(
        {ZELT_SIM_PROGRAM, "--ports-dir", folder.path(), "--temp", "25", "--watch-stdin"});
    sim_launch.in = test_support::Stream::pipe(); // it ends at the end of its input
    if (!sim.start(sim_launch).empty()) {
        state.SkipWithError("zelt-sim did not start");
        return;
    }
    struct stat info;
    for (int i = 0; i < 5000 && lstat(folder.entry(5).c_str(), &info) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::string log = folder.path() + "/probe.csv";
    for (auto _ : state) {
        test_support::ChildProcess reader;
        reader.start(quiet_program({ZELT_READ_PROGRAM, "--interval", "0.1", "--count",
                                    std::to_string(readings), "--output", log, "--quiet"}));
        LineCounter lines(log);
        const long long marks[] = {readings / 10, readings / 2, readings * 95 / 100};
        long rss[3] = {};
        std::size_t next_mark = 0;
        // The log holds a header and one line per reading.
        while (reader.running()) {
            const long long taken = lines.count() - 1;
            while (next_mark < 3 && taken >= marks[next_mark])
                rss[next_mark++] = resident_kb(reader.pid());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const test_support::ExitStatus ended = reader.stop();
        const rusage& usage = ended.usage;
        if (!ended.ok() || lines.count() - 1 != readings) {
            state.SkipWithError("zelt-read did not take every reading");
            break;
        }
        const double cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                              usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
        state.counters["readings"] = static_cast<double>(readings);
        state.counters["cpu_us_per_reading"] = cpu_us / static_cast<double>(readings);
        state.counters["rss_kB_10pct"] = static_cast<double>(rss[0]);
        state.counters["rss_kB_50pct"] = static_cast<double>(rss[1]);
        state.counters["rss_kB_95pct"] = static_cast<double>(rss[2]);
        state.counters["max_rss_kB"] = static_cast<double>(usage.ru_maxrss);
    }
    sim.close_input();
    sim.wait(std::chrono::seconds(10));
}

BENCHMARK(ZeltReadLoggingRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
