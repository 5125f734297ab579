// The metrics server against clients that misbehave, all on loopback, few and short: slow and
// idle connections, a body, oversized heads, a many-part Range, an address already in use.
#include "tests/tools/zelt-read/zelt_read_fixture.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace zelt_read_test {
namespace {

using namespace std::chrono_literals;

// A connection to the server, closed at the end.
class RawClient {
public:
    // Connects at once to the loopback address of the given family; a failed socket or connect
    // leaves connected() false instead of throwing.
    explicit RawClient(int port, int family = AF_INET) {
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            m_connected =
                ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(static_cast<std::uint16_t>(port));
            address.sin6_addr = in6addr_loopback;
            m_connected =
                ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    // Sends all of `bytes`; false once the server has closed the connection.
    bool send(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
            // SIGPIPE ending the test; partial sends loop until everything is out.
            const ssize_t sent = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            at += static_cast<std::size_t>(sent);
        }
        return true;
    }
    // What the server sends until it closes or `limit` passes.
    std::string receive(std::chrono::milliseconds limit) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // The time left is recomputed on each pass, so the whole receive never runs past
            // `limit`.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd watch{m_fd, POLLIN, 0};
            // A timed-out or failed poll ends the collection with what arrived so far.
            if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
                return got;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // 0 is the server closing the connection; an error ends the receive the same way.
            if (n <= 0)
                return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

int served_port(const std::string& err) {
    const auto at =
        err.find("]:") != std::string::npos ? err.find("]:") + 2 : err.find("127.0.0.1:") + 10;
    return std::atoi(err.c_str() + at);
}

// VmRSS is given in kB, so dividing by 1000 gives roughly megabytes: "VmRSS:    8200 kB" gives
// 8.2. The result is -1 when there is no such line.
double resident_megabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1000.0;
    return -1;
}

class ServerTest : public ZeltReadTest {
protected:
    // Each test starts with a reader that is already serving and has answered one scrape, so later
    // scrapes measure only what the test's own clients do.
    void SetUp() override {
        start_sim(5, {"--temp", "21.5"});
        m_reader = std::make_unique<ZeltReadProcess>(
            std::vector<std::string>{"--serve", "127.0.0.1:0", "-i", "0.2", "-q"});
        ASSERT_TRUE(m_reader->wait_err("/metrics")) << m_reader->err();
        m_port = served_port(m_reader->err());
        ASSERT_GT(m_port, 0);
        ASSERT_TRUE(scrape(5s)) << m_reader->err();
    }
    void TearDown() override {
        // There is nothing to stop when SetUp ended before creating the reader.
        if (!m_reader)
            return;
        m_reader->signal(SIGTERM);
        EXPECT_EQ(m_reader->wait(5s), 0) << m_reader->err();
    }
    // True when /metrics is answered within `limit`.
    bool scrape(std::chrono::milliseconds limit) {
        httplib::Client client("127.0.0.1", m_port);
        // Both timeouts are set to `limit`, so a server held up by other clients fails the scrape
        // instead of hanging it.
        client.set_connection_timeout(limit);
        client.set_read_timeout(limit);
        const auto response = client.Get("/metrics");
        // The COM5 counter must be in the body, so an error page with status 200 would not pass.
        return response && response->status == 200 &&
               response->body.find("zelt_readings_total{port=\"COM5\"}") != std::string::npos;
    }

    std::unique_ptr<ZeltReadProcess> m_reader;
    int m_port = 0;
};

TEST_F(ServerTest, SlowAndIdleClientsNeverKeepAScrapeWaiting) {
    // Baseline memory, taken before any misbehaving client connects.
    const double idle_memory = resident_megabytes(m_reader->pid());
    std::vector<std::unique_ptr<RawClient>> slow;
    // Sixty connections, none with a complete request: even ones send a request line and Host with
    // no blank line to end the head, odd ones a request line cut short.
    for (int i = 0; i < 60; ++i) {
        slow.push_back(std::make_unique<RawClient>(m_port));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send(i % 2 == 0 ? "GET /metrics HTTP/1.1\r\nHost: x\r\n" : "GET /met");
    }
    // A header line now and then, from two of them, while scrapes come.
    for (int round = 0; round < 4; ++round) {
        // Header lines trickle in on two connections, so the server keeps waiting on them while
        // scrapes are made.
        slow[0]->send("X-Slow: 1\r\n");
        slow[1]->send("X-Slow: 1\r\n");
        EXPECT_TRUE(scrape(2s)) << "round " << round;
        std::this_thread::sleep_for(300ms);
    }
    // Sixty held connections may grow the reader by less than 4 MB.
    EXPECT_LT(resident_megabytes(m_reader->pid()) - idle_memory, 4.0);
    // Beyond its head time a half request is closed.
    EXPECT_EQ(slow[2]->receive(10s), "");
}

TEST_F(ServerTest, BodiesHugeHeadsAndRangesAreRefusedOrIgnored) {
    const double idle_memory = resident_megabytes(m_reader->pid());
    {
        // A body is refused before it is read, and the connection closed.
        RawClient client(m_port);
        ASSERT_TRUE(
            client.send("POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n"));
        const std::string answer = client.receive(5s);
        EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
        // Sends up to 100 chunks of 1 MiB; sending fails once the server has closed, while a
        // server that read the body would take all 100.
        const std::string chunk(1 << 20, 'x');
        bool taken = true;
        for (int i = 0; i < 100 && taken; ++i)
            taken = client.send(chunk);
        EXPECT_FALSE(taken) << "100 MB of body taken";
    }
    {
        // Even a five-byte body on a GET is refused with 413.
        RawClient client(m_port);
        ASSERT_TRUE(
            client.send("GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
        EXPECT_EQ(client.receive(5s).rfind("HTTP/1.1 413", 0), 0u);
    }
    {
        // Headers past 8 KB end the connection with 431.
        RawClient client(m_port);
        std::string head = "GET /metrics HTTP/1.1\r\n";
        bool taken = client.send(head);
        // Up to 20000 header lines of about 1 KB each, stopping at the first send the server
        // refuses.
        for (int i = 0; i < 20000 && taken; ++i)
            taken = client.send("X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'a') +
                                "\r\n");
        EXPECT_FALSE(taken) << "20 MB of headers taken";
        EXPECT_EQ(client.receive(5s).rfind("HTTP/1.1 431", 0), 0u);
    }
    {
        // Range is not honoured: the whole exposition comes back.
        std::string ranges = "bytes=0-0";
        // 2000 one-byte ranges, cut to 7000 characters so that the whole head stays under the 8 KB
        // limit checked above.
        for (int i = 1; i < 2000; ++i)
            ranges += "," + std::to_string(i) + "-" + std::to_string(i);
        RawClient client(m_port);
        ASSERT_TRUE(client.send("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\nRange: " +
                                ranges.substr(0, 7000) + "\r\n\r\n"));
        const std::string answer = client.receive(5s);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
        EXPECT_NE(answer.find("zelt_readings_total{port=\"COM5\"}"), std::string::npos);
        // Under 20000 bytes means one plain exposition, not one part for each range.
        EXPECT_LT(answer.size(), 20000u);
    }
    {
        // Keep-alive: requests on one connection are answered in turn.
        RawClient client(m_port);
        // Two pipelined requests in one send; the second asks for a close, so receive ends as soon
        // as both are answered instead of waiting out its limit.
        ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n"
                                "Connection: close\r\n\r\n"));
        const std::string answer = client.receive(5s);
        EXPECT_EQ(answer.find("HTTP/1.1 200"), 0u);
        // Searching from 10 skips the first status line and finds the second.
        EXPECT_NE(answer.find("HTTP/1.1 200", 10), std::string::npos) << answer;
    }
    EXPECT_TRUE(scrape(2s));
    EXPECT_LT(resident_megabytes(m_reader->pid()) - idle_memory, 4.0);
}

TEST_F(ZeltReadTest, ServeOnAnAddressInUseExits69ForIpv4AndIpv6) {
    start_sim(5, {"--temp", "21.5"});
    // The IPv6 host is bracketed so that ":port" can follow it.
    for (const std::string host : {"127.0.0.1", "[::1]"}) {
        SCOPED_TRACE(host);
        ZeltReadProcess first({"--serve", host + ":0", "-i", "0.2", "-q"});
        ASSERT_TRUE(first.wait_err("/metrics")) << first.err();
        const int port = served_port(first.err());
        const RunResult second =
            run_zelt_read({"--serve", host + ":" + std::to_string(port), "--com", "6", "-q"});
        EXPECT_EQ(second.exit_status, 69) << second.err;
        EXPECT_NE(second.err.find("Address already in use"), std::string::npos) << second.err;
        first.signal(SIGTERM);
        EXPECT_EQ(first.wait(), 0);
    }
}

} // namespace
} // namespace zelt_read_test
