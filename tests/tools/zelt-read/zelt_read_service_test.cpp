// zelt-read as an unattended program must behave: every path ends on its own or on a stop
// signal, files are written only where they should be, readings out of step are failures,
// and ports are read side by side.
#include "tests/tools/zelt-read/zelt_read_fixture.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zelt_read_test {
namespace {

using namespace std::chrono_literals;

// Generous for a loaded machine; a hang is never shorter.
const auto k_stop_deadline = 5s;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(ZeltReadTest, PortThatCannotBeOpenedEndsTheRunWithMetricsOn) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"serve", {"--com", "3", "--serve", "0", "-q"}},
        {"textfile", {"--com", "3", "--textfile", "", "-q"}},
        {"serve, port in use", {"--serve", "0", "-q"}},
    };
    start_sim(5, {"--temp", "25"});
    ZeltReadProcess holder({"-i", "0.2"});
    ASSERT_TRUE(holder.wait_out("77.0")) << holder.err();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        for (std::string& argument : arguments)
            if (argument.empty())
                argument = file("zelt.prom");
        // Repeated: the hang came in most runs, not all.
        for (int attempt = 0; attempt < 4; ++attempt) {
            ZeltReadProcess run(arguments);
            EXPECT_EQ(run.wait(k_stop_deadline), 1) << run.err();
        }
    }
}

TEST_F(ZeltReadTest, EachStopSignalEndsARunWithinASecond) {
    start_sim(5, {"--temp", "25"});
    start_sim(6, {"--silent"});
    const std::string fifo = file("lines.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* ready; // on standard error once the run is under way; empty: wait a little
    } cases[] = {
        {"serving, one probe silent", {"--com", "5,6", "--serve", "0", "-q"}, "COM6: no probe"},
        {"a FIFO nobody reads", {"-o", fifo, "-i", "1"}, ""},
    };
    for (const auto& row : cases) {
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(row.name) + ", signal " + std::to_string(number));
            ZeltReadProcess run(row.arguments);
            if (*row.ready != '\0')
                ASSERT_TRUE(run.wait_err(row.ready)) << run.err();
            else
                std::this_thread::sleep_for(200ms); // the run is in open(), if anywhere
            const auto sent = std::chrono::steady_clock::now();
            run.signal(number);
            const std::optional<int> status = run.wait(k_stop_deadline);
            ASSERT_TRUE(status.has_value()) << "still running after a stop signal";
            EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
        }
    }
}

TEST_F(ZeltReadTest, AStopSignalDuringAReadingEndsItWithinASecondAndLogsNothing) {
    // The probe answers identify, then hangs: the reading waits for a reply that never comes.
    e2e::SimProcess& sim = start_sim(5, {"--mute-after", "1"});
    ZeltReadProcess run({"-i", "10"});
    ASSERT_TRUE(sim.wait_log("muted")) << sim.log();
    const auto sent = std::chrono::steady_clock::now();
    run.signal(SIGTERM);
    const std::optional<int> status = run.wait(k_stop_deadline);
    ASSERT_TRUE(status.has_value()) << "still running after a stop signal";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    EXPECT_EQ(*status, 0) << run.err();
    EXPECT_EQ(run.out(), "");
}

TEST_F(ZeltReadTest, TextfileReplacesOnlyARegularFile) {
    start_sim(5, {"--temp", "25"});
    const std::string victim = file("victim");
    std::ofstream(victim) << "keep me\n";
    const std::string fifo = file("fifo.prom");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = file("folder.prom");
    std::filesystem::create_directory(folder);
    const std::string link = file("link.prom");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // A scratch device node, when this test may make one.
    const std::string device = file("full.prom");
    const bool have_device = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

    for (const std::string& path : {fifo, folder, link, device}) {
        if (path == device && !have_device)
            continue;
        SCOPED_TRACE(path);
        const RunResult run = run_zelt_read({"-n", "1", "--textfile", path, "-q"});
        EXPECT_EQ(run.exit_status, 74) << run.err;
        EXPECT_NE(run.err.find("not replaced"), std::string::npos) << run.err;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
    }
    EXPECT_EQ(read_file(victim), "keep me\n");

    // A regular file is replaced: a new file of mode 0644, and nothing else left beside it.
    const std::string metrics = file("textfile/zelt.prom");
    std::filesystem::create_directory(file("textfile"));
    std::ofstream(metrics) << "old\n";
    const RunResult run = run_zelt_read({"-n", "1", "--textfile", metrics, "-q"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(::lstat(metrics.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_NE(read_file(metrics).find("zelt_readings_total{port=\"COM5\"} 1"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file("textfile")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ZeltReadTest, OutputRefusesLinksAndSpecialFilesAndTakesDashAndFifo) {
    start_sim(5, {"--temp", "25"});
    const std::string victim = file("victim");
    std::ofstream(victim) << "keep me\n";
    const std::string link = file("link.csv");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    for (const std::string& path : {link, std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        const RunResult run = run_zelt_read({"-o", path});
        EXPECT_EQ(run.exit_status, 74);
        EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    }
    EXPECT_EQ(read_file(victim), "keep me\n");

    const RunResult dash = run_zelt_read({"-o", "-", "-f", "csv"});
    EXPECT_EQ(dash.exit_status, 0) << dash.err;
    EXPECT_EQ(lines_of(dash.out).size(), 2u) << dash.out;
    EXPECT_FALSE(std::filesystem::exists("-"));

    const std::string fifo = file("lines.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ZeltReadProcess writer({"-o", fifo, "-n", "2", "-i", "0"});
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(writer.wait(), 0) << writer.err();
    EXPECT_EQ(lines_of(got).size(), 2u) << got;
}

TEST_F(ZeltReadTest, SplitRepliesAreGarbledNeverReadOutOfStep) {
    start_sim(5, {"--temp", "25", "--split", "2:300"});
    const std::string metrics = file("zelt.prom");
    const RunResult run =
        run_zelt_read({"-n", "3", "-i", "0", "-f", "json", "--textfile", metrics, "-q"});
    ASSERT_EQ(run.exit_status, 3) << run.err;
    const RunResult logged = run_zelt_read({"-n", "2", "-i", "0", "-f", "json"});
    EXPECT_EQ(logged.exit_status, 3) << logged.err;
    const std::vector<std::string> lines = lines_of(logged.out);
    ASSERT_EQ(lines.size(), 2u) << logged.out;
    // The first reading meets the rest of the identify reply; the line is then drained and
    // the next reading is the probe's own.
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["error"], "garbled");
    EXPECT_TRUE(first["celsius"].is_null());
    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_TRUE(second["error"].is_null()) << lines[1];
    EXPECT_EQ(second["celsius"], 25.0);
    EXPECT_EQ(second["raw"], "90 01");
    EXPECT_NE(read_file(metrics).find(
                  "zelt_reading_failures_total{port=\"COM5\",reason=\"garbled\"} 1\n"),
              std::string::npos)
        << read_file(metrics);
}

// Milliseconds since the epoch of "2025-06-01T10:04:05.123Z".
long long epoch_millis(const std::string& time) {
    std::tm utc{};
    int millis = 0;
    std::sscanf(time.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &millis);
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return static_cast<long long>(timegm(&utc)) * 1000 + millis;
}

struct PortReadings {
    std::vector<std::string> outcomes; // "ok" or the failure
    std::vector<long long> starts;     // milliseconds since the epoch
};

// Each port's readings, from a JSON log.
std::map<std::string, PortReadings> readings_by_port(const std::string& log) {
    std::map<std::string, PortReadings> by_port;
    for (const std::string& line : lines_of(log)) {
        const auto reading = nlohmann::json::parse(line);
        PortReadings& port = by_port[reading["port"]];
        port.outcomes.push_back(reading["error"].is_null() ? std::string("ok")
                                                           : std::string(reading["error"]));
        port.starts.push_back(epoch_millis(reading["time"]));
    }
    return by_port;
}

TEST_F(ZeltReadTest, FourPortsKeepTheirScheduleWithOneSilentAndOneSplit) {
    start_sim(5, {"--temp", "25"});
    start_sim(6, {"--silent"});
    start_sim(7, {"--temp", "27", "--split", "2:300"});
    start_sim(8, {"--temp", "28"});
    ZeltReadProcess run({"--com", "5,6,7,8", "-i", "0.25", "-f", "json"});
    // Twelve readings of a good port take three seconds when nothing holds it back; a port
    // read in turn behind a silent one would take a reading every 2.25 s at best.
    ASSERT_TRUE(run.wait_out("\"port\":\"COM8\"", 12)) << run.out();
    // The split probe: a garbled reading, the line drained for 2 s, then its own readings.
    ASSERT_TRUE(run.wait_out("\"port\":\"COM7\"", 2)) << run.out();
    const auto by_port = readings_by_port(run.out());
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(k_stop_deadline), 3) << run.err();
    EXPECT_NE(run.err().find("COM6: no probe answered identify; it is tried again"),
              std::string::npos)
        << run.err();
    for (const char* good : {"COM5", "COM8"}) {
        SCOPED_TRACE(good);
        ASSERT_EQ(by_port.count(good), 1u);
        const PortReadings& port = by_port.at(good);
        ASSERT_GE(port.starts.size(), 11u);
        for (const std::string& outcome : port.outcomes)
            EXPECT_EQ(outcome, "ok");
        // Every reading starts on its port's own 250 ms slots, none held back. A loaded machine
        // may make one reading outlast its slot, whose next start is then skipped; a port read
        // in turn behind the silent one would skip eight slots a reading.
        long long last_slot = 0;
        for (long long start : port.starts) {
            const long long offset = start - port.starts.front();
            last_slot = (offset + 125) / 250;
            EXPECT_NEAR(static_cast<double>(offset), 250.0 * static_cast<double>(last_slot), 100.0);
        }
        const long long taken = static_cast<long long>(port.starts.size()) - 1;
        EXPECT_LE(last_slot - taken, 2) << "slots skipped";
    }
    ASSERT_EQ(by_port.count("COM6"), 1u);
    for (const std::string& outcome : by_port.at("COM6").outcomes)
        EXPECT_EQ(outcome, "no probe");
    ASSERT_EQ(by_port.count("COM7"), 1u);
    EXPECT_EQ(by_port.at("COM7").outcomes.front(), "garbled");
    EXPECT_EQ(by_port.at("COM7").outcomes.back(), "ok");
}

TEST_F(ZeltReadTest, PathsAndNamesFromOutsideArePrintedEscaped) {
    const RunResult hostile = run_zelt_read({"--device", "/dev/\x1b[2Jx"});
    EXPECT_EQ(hostile.exit_status, 1);
    EXPECT_EQ(hostile.err.find('\x1b'), std::string::npos) << hostile.err;
    EXPECT_NE(hostile.err.find("/dev/\\x1b[2Jx"), std::string::npos) << hostile.err;

    const RunResult relative = run_zelt_read({"--device", "null"});
    EXPECT_EQ(relative.exit_status, 64);
    EXPECT_NE(relative.err.find("--device: give the device's whole path, not null (did you mean "
                                "/dev/null?)"),
              std::string::npos)
        << relative.err;

    const RunResult plot = run_zelt_read({"--plot", "/nowhere/\x1b]0;x\x07.csv", "-o", "x.png"});
    EXPECT_EQ(plot.exit_status, 66);
    EXPECT_EQ(plot.err.find('\x1b'), std::string::npos) << plot.err;
}

} // namespace
} // namespace zelt_read_test
