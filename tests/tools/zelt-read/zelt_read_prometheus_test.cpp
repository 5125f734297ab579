// A real Prometheus server scrapes zelt-read --serve reading zelt-sim, once a second, on
// loopback; its HTTP API then gives the simulator's temperature.
#include "tests/support/child_process.h"
#include "tests/tools/zelt-read/zelt_read_fixture.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zelt_read_test {
namespace {

// A loopback port that was free a moment ago.
int free_port() {
    // Binding to port 0 makes the kernel choose a free loopback port, read back by getsockname; 0
    // is returned if either call fails.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// The Prometheus server, in its own folder, for the life of the object.
class PrometheusServer {
public:
    // Writes a config that scrapes the reader's port once a second, then starts the server with
    // its own storage in `folder` and its output and errors in one log.
    PrometheusServer(const std::string& folder, int port, int target_port)
        : m_port(port), m_log(folder + "/prometheus.log") {
        const std::string config = folder + "/prometheus.yml";
        // The stream is a temporary, so the config is flushed and closed at the end of this
        // statement, before the server is started and reads it.
        std::ofstream(config) << "global:\n"
                                 "  scrape_interval: 1s\n"
                                 "  scrape_timeout: 1s\n"
                                 "scrape_configs:\n"
                                 "  - job_name: zelt-read\n"
                                 "    static_configs:\n"
                                 "      - targets: ['127.0.0.1:"
                              << target_port << "']\n";
        test_support::Launch launch;
        launch.argv = {ZELT_PROMETHEUS_PROGRAM, "--config.file=" + config,
                       "--storage.tsdb.path=" + folder + "/data",
                       "--web.listen-address=127.0.0.1:" + std::to_string(port),
                       "--log.level=warn"};
        launch.out = test_support::Stream::file(m_log);
        launch.err = test_support::Stream::same_as_out();
        launch.parent_death_signal = SIGKILL;
        m_server.start(launch);
    }
    // Asks the server to end with SIGTERM, bounded by the shared generous deadline.
    ~PrometheusServer() { m_server.stop(SIGTERM, e2e::kGenerousDeadline); }
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;

    bool running() { return m_server.running(); }
    int port() const { return m_port; }
    // Read only for failure messages, so a failed scrape shows what the server logged.
    std::string log() const {
        std::ifstream in(m_log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    int m_port;
    std::string m_log;
    test_support::ChildProcess m_server;
};

TEST_F(ZeltReadTest, PrometheusScrapesTheSimulatorsTemperature) {
    // An empty program path means no server binary was found at build time; the test is skipped
    // rather than failed.
    if (std::string(ZELT_PROMETHEUS_PROGRAM).empty())
        GTEST_SKIP() << "prometheus is not installed (tools/debian-deps.sh lists it)";
    // Kept for the final check that the whole scenario fits within a minute.
    const auto started = std::chrono::steady_clock::now();

    start_sim(5, {"--temp", "21.5"});
    ZeltReadProcess reader({"--serve", "127.0.0.1:0", "-i", "0.5", "-q"});
    ASSERT_TRUE(reader.wait_err("/metrics")) << reader.err();
    const auto at = reader.err().find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << reader.err();
    const int target_port = std::atoi(reader.err().c_str() + at + 17);

    // The server's port is picked free just before it starts; a port taken in between makes
    // the server end at once, and another is tried.
    std::unique_ptr<PrometheusServer> prometheus;
    for (int attempt = 0; attempt < 3 && !prometheus; ++attempt) {
        // Each attempt gets its own folder, so a server that failed leaves no storage behind for
        // the next one to reuse.
        const std::string folder = file("prometheus-" + std::to_string(attempt));
        std::filesystem::create_directory(folder);
        prometheus = std::make_unique<PrometheusServer>(folder, free_port(), target_port);
        httplib::Client probe("127.0.0.1", prometheus->port());
        const bool ready = e2e::wait_for(
            [&] {
                const auto response = probe.Get("/-/ready");
                // A server that has already exited also ends the wait, so a taken port costs one
                // quick retry instead of the full 30 seconds.
                return !prometheus->running() || (response && response->status == 200);
            },
            std::chrono::seconds(30));
        if (!ready || !prometheus->running())
            prometheus.reset();
    }
    ASSERT_TRUE(prometheus) << "Prometheus did not start";

    httplib::Client api("127.0.0.1", prometheus->port());
    std::string body;
    nlohmann::json sample;
    // Polls the instant query until a result for port COM5 carries the expected value; a failed
    // request or unreadable body just means trying again.
    const bool scraped = e2e::wait_for(
        [&] {
            const auto response = api.Get("/api/v1/query?query=zelt_temperature_celsius");
            body = response ? response->body : "";
            // With exceptions off, an empty or partial body yields a discarded value instead of
            // throwing out of the lambda.
            const auto answer = nlohmann::json::parse(body, nullptr, false);
            if (answer.is_discarded() || answer.value("status", "") != "success")
                return false;
            // The last COM5 result wins; `sample` survives between polls, so a failure can still
            // report it.
            for (const auto& result : answer["data"]["result"])
                if (result["metric"].value("port", "") == "COM5")
                    sample = result;
            // A sample is [time, "value"].
            return sample.is_object() && sample["value"][1] == "21.5";
        },
        std::chrono::seconds(40));
    EXPECT_TRUE(scraped) << body << "\n" << prometheus->log();
    // The job label comes from the config's job_name, which shows the sample was scraped under
    // this test's config.
    EXPECT_EQ(sample["metric"].value("job", ""), "zelt-read") << body;

    // The server is ended before the reader, so nothing scrapes while the reader shuts down; the
    // reader must then exit with 0.
    prometheus.reset();
    reader.signal(SIGTERM);
    EXPECT_EQ(reader.wait(), 0) << reader.err();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}

} // namespace
} // namespace zelt_read_test
