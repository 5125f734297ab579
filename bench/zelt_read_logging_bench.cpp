// A logging run of zelt-read against zelt-sim: a reading every 0.1 s appended to a CSV log.
// The counters give zelt-read's CPU time per reading (user and system, from wait4) and its
// resident memory at 10 %, 50 % and 95 % of the run, which stays flat when nothing leaks.
// Right after, zelt_read_floor takes as many readings the least costly way (raw termios), so
// that the CPU and wake-ups a reading have a floor from the same run.
// ZELT_READ_BENCH_READINGS sets the number of readings (default 300, half a minute; the full
// run is 10000, about 17 minutes).
#include "tests/support/child_process.h"
#include "tests/support/ports_folder.h"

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

// One logging program's run to its end: CPU and wake-ups (voluntary context switches) a
// reading, and its resident memory at 10 %, 50 % and 95 % of the readings.
struct LoggingRun {
    bool complete = false;
    double cpu_us_per_reading = 0;
    double wake_ups_per_reading = 0;
    long rss_kb[3] = {};
    long max_rss_kb = 0;
};

LoggingRun run_logging(const std::vector<std::string>& arguments, const std::string& log,
                       long long readings) {
    LoggingRun run;
    test_support::ChildProcess reader;
    if (!reader.start(quiet_program(arguments)).empty())
        return run;
    // Well past the readings' own time, a program that hangs is ended.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(readings * 200) + std::chrono::seconds(30);
    LineCounter lines(log);
    const long long marks[] = {readings / 10, readings / 2, readings * 95 / 100};
    std::size_t next_mark = 0;
    // The log holds a header and one line per reading.
    while (reader.running()) {
        const long long taken = lines.count() - 1;
        while (next_mark < 3 && taken >= marks[next_mark])
            run.rss_kb[next_mark++] = resident_kb(reader.pid());
        if (std::chrono::steady_clock::now() > deadline)
            reader.signal(SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const test_support::ExitStatus ended = reader.stop();
    const rusage& usage = ended.usage;
    run.complete = ended.ok() && lines.count() - 1 == readings;
    const double cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                          usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    run.cpu_us_per_reading = cpu_us / static_cast<double>(readings);
    run.wake_ups_per_reading = static_cast<double>(usage.ru_nvcsw) / static_cast<double>(readings);
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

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
    const std::string floor_log = folder.path() + "/floor.csv";
    for (auto _ : state) {
        const LoggingRun run = run_logging({ZELT_READ_PROGRAM, "--interval", "0.1", "--count",
                                            std::to_string(readings), "--output", log, "--quiet"},
                                           log, readings);
        // The floor on the same simulated probe, right after: raw termios, no COMLINK.
        const LoggingRun floor = run_logging(
            {ZELT_READ_FLOOR_PROGRAM, folder.entry(5), "100", std::to_string(readings), floor_log},
            floor_log, readings);
        if (!run.complete || !floor.complete) {
            state.SkipWithError(run.complete ? "the floor did not take every reading"
                                             : "zelt-read did not take every reading");
            break;
        }
        state.counters["readings"] = static_cast<double>(readings);
        state.counters["cpu_us_per_reading"] = run.cpu_us_per_reading;
        state.counters["floor_cpu_us_per_reading"] = floor.cpu_us_per_reading;
        state.counters["cpu_over_floor"] = run.cpu_us_per_reading / floor.cpu_us_per_reading;
        state.counters["wake_ups_per_reading"] = run.wake_ups_per_reading;
        state.counters["floor_wake_ups_per_reading"] = floor.wake_ups_per_reading;
        state.counters["rss_kB_10pct"] = static_cast<double>(run.rss_kb[0]);
        state.counters["rss_kB_50pct"] = static_cast<double>(run.rss_kb[1]);
        state.counters["rss_kB_95pct"] = static_cast<double>(run.rss_kb[2]);
        state.counters["max_rss_kB"] = static_cast<double>(run.max_rss_kb);
    }
    sim.close_input();
    sim.wait(std::chrono::seconds(10));
}

BENCHMARK(ZeltReadLoggingRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
