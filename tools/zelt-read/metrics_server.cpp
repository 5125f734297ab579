// The metrics over HTTP.
#include "metrics_server.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>

namespace zelt_read {
namespace {

// A scrape is one small request at a time; two workers are plenty.
const std::size_t k_server_threads = 2;

} // namespace

MetricsServer::MetricsServer(const Metrics& metrics)
    : m_metrics(metrics), m_server(std::make_unique<httplib::Server>()) {
    m_server->new_task_queue = [] { return new httplib::ThreadPool(k_server_threads); };
    m_server->Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(m_metrics.render(), k_metrics_content_type);
    });
    m_server->Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("zelt-read: the metrics are at /metrics\n", "text/plain");
    });
}

MetricsServer::~MetricsServer() {
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

bool MetricsServer::start(const ServeAddress& address) {
    m_host = address.host;
    errno = 0;
    if (address.port == 0) {
        m_port = m_server->bind_to_any_port(m_host);
    } else {
        m_port = address.port;
        if (!m_server->bind_to_port(m_host, m_port))
            m_port = -1;
    }
    if (m_port <= 0) {
        const std::string reason = errno != 0 ? std::strerror(errno) : "the address is not usable";
        m_error = "cannot listen on " + m_host + ":" + std::to_string(address.port) + ": " + reason;
        return false;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

std::string MetricsServer::url() const {
    const bool v6 = m_host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + m_host + "]" : m_host) + ":" + std::to_string(m_port) +
           "/metrics";
}

} // namespace zelt_read
