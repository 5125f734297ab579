// Readings of zelt-sim in every format, with every reading option: scripts of temperatures,
// several ports in turn, device paths, logs appended to, the clock, stop signals, the live line.
#include "tests/tools/zelt-read/zelt_read_fixture.h"

#include <nlohmann/json.hpp>

#include <set>

#include <csignal>
#include <fstream>

namespace zelt_read_test {
namespace {

// Runs the same two readings in each format; text and csv rows are regex patterns, while the json
// output is checked field by field.
TEST_F(ZeltReadTest, EveryFormatShowsBothReadings) {
    // The escape reaches the simulator as two characters; json later shows a real carriage return,
    // while text and csv print it escaped.
    start_sim(5, {"--temp", "25", "--ascii", "+25.0C\\r"});
    const std::string t = k_time_pattern;
    const struct {
        const char* format;
        std::vector<std::string> lines; // patterns
    } cases[] = {
        {"text", {t + R"(  COM5  77\.0 °F  25\.0 °C  raw 90 01  "\+25\.0C\\r")"}},
        {"csv",
         {"time,port,celsius,fahrenheit,raw,ascii,error",
          t + R"(,COM5,25\.0,77\.0,90 01,\+25\.0C\\r,)"}},
        {"json", {}}, // parsed below
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.format);
        const RunResult run =
            run_zelt_read({"--binary", "--ascii", "-f", row.format, "-n", "2", "-i", "0.1"});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        const std::vector<std::string> lines = lines_of(run.out);
        // An empty pattern list marks the json case.
        if (row.lines.empty()) {
            // One object a line, each reading with both parts.
            ASSERT_EQ(lines.size(), 2u) << run.out;
            for (const std::string& line : lines) {
                const auto reading = nlohmann::json::parse(line);
                EXPECT_TRUE(matches(reading["time"].get<std::string>(), t)) << line;
                EXPECT_EQ(reading["port"], "COM5");
                EXPECT_EQ(reading["celsius"], 25.0);
                EXPECT_EQ(reading["fahrenheit"], 77.0);
                EXPECT_EQ(reading["raw"], "90 01");
                EXPECT_EQ(reading["ascii"], "+25.0C\r");
                EXPECT_TRUE(reading["error"].is_null());
                // Exactly seven keys, so no field exists beyond those checked above.
                EXPECT_EQ(reading.size(), 7u) << line;
            }
            EXPECT_EQ(run.err, "");
            continue;
        }
        // The header once, then each reading.
        ASSERT_EQ(lines.size(), row.lines.size() + 1) << run.out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& pattern = row.lines[std::min(i, row.lines.size() - 1)];
            EXPECT_TRUE(matches(lines[i], pattern)) << lines[i];
        }
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ZeltReadTest, ScriptedTemperaturesConvertAsTheDialogShowsThem) {
    // One scripted temperature per reading, in order; -i 0 reads them back to back.
    start_sim(5, {"--script", "20,-5.5,0.25,-0.75"});
    const RunResult run = run_zelt_read({"-f", "csv", "-n", "4", "-i", "0"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> values;
    for (const std::string& line : lines_of(run.out))
        values.push_back(csv_columns(line, 1, 3));
    EXPECT_EQ(values,
              (std::vector<std::string>{"port,celsius,fahrenheit", "COM5,20.0,68.0",
                                        "COM5,-5.5,22.1", "COM5,0.25,32.4", "COM5,-0.75,30.7"}));
}

TEST_F(ZeltReadTest, SeveralPortsAreReadSideBySideEachLineNamingItsPort) {
    start_sim(5, {"--temp", "25"});
    start_sim(6, {"--temp", "30"});
    const std::string device = device_of(6);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> starts; // port and Fahrenheit of each line
    } cases[] = {
        {"two COM numbers", {"--com", "5,6"}, {"COM5,25.0,77.0", "COM6,30.0,86.0"}},
        {"a COM number and a device path",
         {"--com", "5", "--device", device},
         {"COM5,25.0,77.0", device + ",30.0,86.0"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        // csv with two readings a port and no pause: the header plus 2 × 2 readings makes five
        // lines.
        arguments.insert(arguments.end(), {"-f", "csv", "-n", "2", "-i", "0"});
        const RunResult run = run_zelt_read(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 5u) << run.out;
        // Each port on its own thread: two lines of each, in whatever order they ended.
        std::multiset<std::string> starts;
        // Starting past the header; a multiset keeps duplicates, because each port must appear
        // exactly twice.
        for (std::size_t i = 1; i < lines.size(); ++i)
            starts.insert(csv_columns(lines[i], 1, 3));
        EXPECT_EQ(starts.count(row.starts[0]), 2u) << run.out;
        EXPECT_EQ(starts.count(row.starts[1]), 2u) << run.out;
    }
}

TEST_F(ZeltReadTest, OutputIsAppendedWithTheHeaderOnlyWhenNew) {
    start_sim(5, {"--temp", "25"});
    const std::string log = file("probe.csv");
    for (int run_number = 0; run_number < 2; ++run_number) {
        // No -f is given; the header checked below shows the log is csv, and standard output stays
        // empty because everything goes to the file.
        const RunResult run = run_zelt_read({"-o", log, "-n", "2", "-i", "0"});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
    std::ifstream in(log);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = lines_of(content);
    // Two runs of two readings plus one header make five lines; a header written again on the
    // second run would make six.
    ASSERT_EQ(lines.size(), 5u) << content;
    EXPECT_EQ(lines[0], "time,port,celsius,fahrenheit,raw,ascii,error");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(matches(lines[i], k_time_pattern + ",COM5,25\\.0,77\\.0,90 01,,")) << lines[i];
}

TEST_F(ZeltReadTest, StopSignalsAndUntilEndTheRunWithTheLastLineWhole) {
    start_sim(5, {"--temp", "25"});
    const struct {
        const char* name;
        int signal; // 0: --until ends the run
    } cases[] = {{"Ctrl+C", SIGINT},
                 {"SIGTERM", SIGTERM},
                 {"SIGHUP", SIGHUP},
                 {"SIGQUIT", SIGQUIT},
                 {"--until", 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The signal number is in the log's name, so every case writes its own file.
        const std::string log = file(std::string("stop-") + std::to_string(row.signal) + ".csv");
        std::vector<std::string> arguments = {"-i", "0.1", "-o", log};
        if (row.signal == 0)
            arguments.insert(arguments.end(), {"--until", "1s"});
        ZeltReadProcess process(arguments);
        auto lines_in_log = [&] {
            std::ifstream in(log);
            std::string content((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
            return content;
        };
        // Three lines are the header and at least two readings, so the stop comes in the middle of
        // a run.
        ASSERT_TRUE(e2e::wait_for([&] { return lines_of(lines_in_log()).size() >= 3; }));
        if (row.signal != 0)
            process.signal(row.signal);
        EXPECT_EQ(process.wait(), 0) << process.err();
        const std::string content = lines_in_log();
        ASSERT_FALSE(content.empty());
        // A last byte of '\n' shows the final row was finished before the program exited.
        EXPECT_EQ(content.back(), '\n');
        const std::vector<std::string> lines = lines_of(content);
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(matches(lines[i], k_time_pattern + ",COM5,25\\.0,77\\.0,90 01,,"))
                << lines[i];
        // The port is released: the next run opens it.
        EXPECT_EQ(run_zelt_read({}).exit_status, 0);
    }
}

TEST_F(ZeltReadTest, LiveLineOnATerminalOnly) {
    start_sim(5, {"--temp", "25"});
    // The same readings written to a pty, where the live line is expected.
    ZeltReadProcess on_terminal({"-n", "3", "-i", "0.1"}, Stdout::terminal);
    ASSERT_EQ(on_terminal.wait(), 0) << on_terminal.err();
    EXPECT_NE(on_terminal.out().find("COM5 77.0 °F 25.0 °C  | 3 readings, 0 failed"),
              std::string::npos)
        << on_terminal.out();
    // A carriage return followed by the erase-line escape is how the live line redraws itself in
    // place.
    EXPECT_NE(on_terminal.out().find("\r\033[K"), std::string::npos);

    const RunResult to_file = run_zelt_read({"-n", "3", "-i", "0.1"});
    ASSERT_EQ(to_file.exit_status, 0) << to_file.err;
    // Written to a file, there is no escape byte and no summary, only the three reading lines.
    EXPECT_EQ(to_file.out.find('\033'), std::string::npos);
    EXPECT_EQ(to_file.out.find("readings,"), std::string::npos);
    EXPECT_EQ(lines_of(to_file.out).size(), 3u);
}

} // namespace
} // namespace zelt_read_test
