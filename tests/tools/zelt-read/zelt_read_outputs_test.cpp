// The metrics outputs: served over HTTP while readings go on, and written as a text file that
// is replaced whole.
#include "tests/tools/zelt-read/zelt_read_fixture.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zelt_read_test {
namespace {

std::string read_file(const std::string& path) {
    // Reads a whole file into a string; a file that cannot be opened gives an empty string.
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value of the sample whose line starts with `series`, or -1.
double metric_value(const std::string& text, const std::string& series) {
    // The newline before the series and the space after it tie the match to a whole name at the
    // start of a line, and the +2 skips both before atof.
    const auto at = text.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + series.size() + 2);
}

// The port of "serving metrics on http://127.0.0.1:PORT/metrics" on standard error.
int served_port(const std::string& err) {
    const std::string marker = "http://127.0.0.1:";
    const auto at = err.find(marker);
    return at == std::string::npos ? 0 : std::atoi(err.c_str() + at + marker.size());
}

TEST_F(ZeltReadTest, ServesMetricsWhileReading) {
    start_sim(5, {"--temp", "21.5"});
    // Port 0 lets the system pick a free port, which is then read back from standard error; -q
    // keeps standard output empty.
    ZeltReadProcess reader({"--serve", "127.0.0.1:0", "-i", "0.1", "-q"});
    ASSERT_TRUE(reader.wait_err("/metrics")) << reader.err();
    const int port = served_port(reader.err());
    ASSERT_GT(port, 0) << reader.err();

    httplib::Client client("127.0.0.1", port);
    std::string body;
    // Polls until at least two readings are counted, which shows metrics are served while reading
    // goes on; body keeps the last response for the failure message.
    ASSERT_TRUE(e2e::wait_for([&] {
        const auto response = client.Get("/metrics");
        if (!response || response->status != 200)
            return false;
        body = response->body;
        EXPECT_EQ(response->get_header_value("Content-Type"),
                  "text/plain; version=0.0.4; charset=utf-8");
        return body.find("zelt_readings_total{port=\"COM5\"} 2") != std::string::npos;
    })) << body;
    EXPECT_NE(body.find("\nzelt_temperature_celsius{port=\"COM5\"} 21.5\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("\nzelt_probe_up{port=\"COM5\"} 1\n"), std::string::npos) << body;
    EXPECT_EQ(reader.out(), "");

    // SIGTERM is a normal stop and ends with status 0.
    reader.signal(SIGTERM);
    EXPECT_EQ(reader.wait(), 0) << reader.err();
}

TEST_F(ZeltReadTest, ServeOnAnAddressInUseExits69) {
    start_sim(5, {"--temp", "25"});
    // A listening loopback socket on a port the kernel picks holds the address, so the run finds
    // it in use. Only the port number is passed, and the expected message shows it is taken as
    // 127.0.0.1.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const RunResult run = run_zelt_read({"--serve", port, "-n", "1"});
    ::close(taken);
    EXPECT_EQ(run.exit_status, 69);
    EXPECT_NE(run.err.find("zelt-read: cannot listen on 127.0.0.1:" + port), std::string::npos)
        << run.err;
}

TEST_F(ZeltReadTest, TextfileHoldsTheMetricsAndIsReplacedWhole) {
    // The simulator hangs up after four commands, so of the four readings the last two fail and
    // the run ends with status 3, while the total still counts all four.
    start_sim(5, {"--temp", "25", "--hangup-after", "4"});
    const std::string folder = file("textfile");
    std::filesystem::create_directory(folder);
    const std::string metrics = folder + "/zelt.prom";

    const RunResult run = run_zelt_read({"-n", "4", "-i", "0", "--textfile", metrics, "-q"});
    EXPECT_EQ(run.exit_status, 3) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string text = read_file(metrics);
    EXPECT_NE(text.find("\nzelt_readings_total{port=\"COM5\"} 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nzelt_probe_up{port=\"COM5\"} 0\n"), std::string::npos) << text;
    // The hang-up cuts the third reading short; the fourth finds the device gone.
    const std::string failures = "zelt_reading_failures_total{port=\"COM5\",reason=";
    // The cut reading is accepted under either reason, so only the sum of two and at least one
    // device_gone are checked.
    EXPECT_GE(metric_value(text, failures + "\"device_gone\"}"), 1) << text;
    EXPECT_EQ(metric_value(text, failures + "\"device_gone\"}") +
                  metric_value(text, failures + "\"no_reply\"}"),
              2)
        << text;
    // A failing probe's temperature is not shown as current.
    EXPECT_EQ(text.find("zelt_temperature_celsius{"), std::string::npos) << text;
    // Nothing is left beside the file.
    std::vector<std::string> names;
    // Listing the folder checks that no other file remains beside zelt.prom after the run.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"zelt.prom"});

    // A textfile in a folder that does not exist ends the run with status 74 and the system's
    // message.
    const RunResult nowhere = run_zelt_read({"--textfile", file("none/zelt.prom")});
    EXPECT_EQ(nowhere.exit_status, 74);
    EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos) << nowhere.err;
}

} // namespace
} // namespace zelt_read_test
