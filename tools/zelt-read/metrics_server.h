// --serve: the metrics on http://ADDR:PORT/metrics, served by cpp-httplib on its own threads.
#pragma once

#include "metrics.h"
#include "read_options.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace zelt_read {

class MetricsServer {
public:
    explicit MetricsServer(const Metrics& metrics);
    // Stops serving and joins the server's thread.
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds and starts serving; false with error() set when the address cannot be had.
    bool start(const ServeAddress& address);
    // "http://127.0.0.1:9464/metrics", with the port bound.
    std::string url() const;
    const std::string& error() const { return m_error; }

private:
    const Metrics& m_metrics;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::string m_host;
    int m_port = 0;
    std::string m_error;
};

} // namespace zelt_read
