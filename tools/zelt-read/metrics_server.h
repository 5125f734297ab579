// --serve: the metrics on http://ADDR:PORT/metrics. One thread of its own waits on every
// connection at once (epoll) and gathers each request head, bounded in size and time;
// cpp-httplib then parses the head, routes it and writes the response. So no slow or idle
// client holds a worker, and a scrape is answered as soon as its request is in.
#pragma once

#include "tools/zelt-read/metrics.h"
#include "tools/zelt-read/read_options.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace zelt_read {

// What one client may take of the server.
struct ServerLimits {
    std::size_t head_bytes = 8192;              // request line and headers
    std::chrono::milliseconds head_time{2000};  // from accept, or the previous response
    std::chrono::milliseconds idle_time{5000};  // keep-alive between requests
    std::chrono::milliseconds write_time{1000}; // to take a response
    std::size_t requests_per_connection = 100;  // keep-alive
    std::size_t connections = 256;              // the oldest is dropped beyond this
};

class MetricsServer : private httplib::Server {
public:
    explicit MetricsServer(const Metrics& metrics, ServerLimits limits = {});
    // Stops serving, closes every connection and joins the server's thread.
    ~MetricsServer() override;
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds and starts serving; false with error() set when the address cannot be had (one
    // that another program listens on included: the socket does not share its port).
    bool start(const ServeAddress& address);
    // "http://127.0.0.1:9464/metrics", with the port bound.
    std::string url() const;
    const std::string& error() const { return m_error; }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        std::string in;  // bytes of request heads not yet answered
        std::string out; // response bytes not yet sent
        Clock::time_point opened;
        Clock::time_point deadline;
        std::size_t requests = 0;
        bool closing = false; // closed once `out` is sent
    };

    void serve();
    void accept_clients();
    void on_readable(int fd, Connection& connection);
    void answer_heads(int fd, Connection& connection);
    bool flush(int fd, Connection& connection);
    void watch_output(int fd, bool on);
    void drop(int fd);
    void drop_oldest();
    void drop_expired();
    int wait_time() const;

    const Metrics& m_metrics;
    ServerLimits m_limits;
    int m_listen_fd = -1;
    int m_epoll_fd = -1;
    int m_stop_fd = -1;
    std::map<int, Connection> m_connections;
    std::thread m_thread;
    std::string m_host;
    int m_port = 0;
    std::string m_error;
};

} // namespace zelt_read
