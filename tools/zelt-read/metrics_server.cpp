// The metrics over HTTP: connections gathered by one epoll loop, requests answered by
// cpp-httplib from the heads gathered.
#include "tools/zelt-read/metrics_server.h"

#include "platform/port_info/printable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelt_read {
namespace {

// The blank line that ends a request head; its four bytes are why head ends are measured as end +
// 4 below.
const char* const k_head_end = "\r\n\r\n";
// A fixed response with no body that also asks to close, sent when a head does not fit in
// head_bytes.
const char* const k_head_too_large = "HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                     "Connection: close\r\nContent-Length: 0\r\n\r\n";

// One request head for cpp-httplib: reads come from the head, writes are kept to be sent by
// the loop. There is never a body to read: requests with one are refused before it.
class HeadStream : public httplib::Stream {
public:
    HeadStream(int fd, const std::string& head, std::string& out)
        : m_fd(fd), m_head(head), m_out(out) {}
    // Readable only while head bytes remain; after them read returns 0, which is all cpp-httplib
    // gets in place of a body.
    bool is_readable() const override { return m_at < m_head.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* buffer, size_t size) override {
        const std::size_t count = std::min(size, m_head.size() - m_at);
        std::memcpy(buffer, m_head.data() + m_at, count);
        m_at += count;
        return static_cast<ssize_t>(count);
    }
    // Writes never block or fail: the response piles up in the connection's out buffer, and flush
    // sends it from the loop.
    ssize_t write(const char* data, size_t size) override {
        m_out.append(data, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override { return m_fd; }

private:
    int m_fd;
    const std::string& m_head;
    std::string& m_out;
    std::size_t m_at = 0;
};

// The head without its Range lines: ranges are not honoured, and a many-part Range is not even
// looked at (cpp-httplib would answer it before the request reaches a handler).
std::string without_range(const std::string& head) {
    std::string kept;
    std::size_t at = 0;
    while (at < head.size()) {
        const auto end = head.find("\r\n", at);
        // A last line without CRLF runs to the end of the head.
        const std::size_t next = end == std::string::npos ? head.size() : end + 2;
        // at > 0 keeps the request line, and the length test makes sure the six bytes compared
        // exist; only a line that begins with range:, in any case, is dropped, so X-Range: stays.
        const bool range =
            at > 0 && head.size() - at > 6 &&
            std::equal(head.begin() + static_cast<long>(at),
                       head.begin() + static_cast<long>(at) + 6, "range:", [](char a, char b) {
                           // Only the head's byte is lowercased; the literal already is.
                           return std::tolower(static_cast<unsigned char>(a)) == b;
                       });
        if (!range)
            kept.append(head, at, next - at);
        at = next;
    }
    return kept;
}

// Any Transfer-Encoding, or a Content-Length other than "0", counts as a body.
bool has_body(const httplib::Request& request) {
    return request.has_header("Transfer-Encoding") ||
           (request.has_header("Content-Length") &&
            request.get_header_value("Content-Length") != "0");
}

} // namespace

MetricsServer::MetricsServer(const Metrics& metrics, ServerLimits limits)
    : m_metrics(metrics), m_limits(limits) {
    Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        // render takes the Metrics lock, so a scrape waits for a reading being recorded at that
        // moment.
        response.set_content(m_metrics.render(), k_metrics_content_type);
    });
    Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("zelt-read: the metrics are at /metrics\n", "text/plain");
    });
    // A body is refused before it is read; the connection then closes, so that its bytes are
    // never taken for a request.
    set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        // Only GET and HEAD without a body go on to the routes; everything else is answered here.
        if (!has_body(request) && (request.method == "GET" || request.method == "HEAD"))
            return HandlerResponse::Unhandled;
        // 413 when a body is announced, 405 for any other method; the Connection: close header is
        // what answer_heads looks for to close after the response.
        response.status = has_body(request) ? 413 : 405;
        response.set_header("Connection", "close");
        return HandlerResponse::Handled;
    });
}

MetricsServer::~MetricsServer() {
    if (m_thread.joinable()) {
        // Writing 1 to the eventfd wakes epoll_wait and serve returns on seeing the stop fd; the
        // join comes before any fd is closed, so the thread never touches a closed one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop_fd, &one, sizeof one);
        m_thread.join();
    }
    for (const auto& [fd, connection] : m_connections)
        ::close(fd);
    for (int fd : {m_listen_fd, m_epoll_fd, m_stop_fd})
        if (fd >= 0)
            ::close(fd);
}

bool MetricsServer::start(const ServeAddress& address) {
    m_host = address.host;
    const std::string where = "cannot listen on " + platform::comm::printable(m_host) + ":" +
                              std::to_string(address.port) + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the service is the port written as digits.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address.port);
    if (const int failed = ::getaddrinfo(m_host.c_str(), service.c_str(), &hints, &found)) {
        m_error = where + ::gai_strerror(failed);
        return false;
    }
    int reason = 0;
    // Addresses are tried in order until one binds and listens; reason keeps the errno of the last
    // failure, and EADDRNOTAVAIL is used only when none was recorded.
    for (addrinfo* at = found; at != nullptr && m_listen_fd < 0; at = at->ai_next) {
        // Nonblocking, so that accept_clients can drain the queue until accept4 fails.
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            reason = errno;
            continue;
        }
        // SO_REUSEADDR alone: a restart binds past TIME_WAIT, but a port that another socket
        // listens on stays refused (no SO_REUSEPORT).
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
            reason = errno;
            ::close(fd);
            continue;
        }
        m_listen_fd = fd;
    }
    ::freeaddrinfo(found);
    if (m_listen_fd < 0) {
        m_error = where + std::strerror(reason != 0 ? reason : EADDRNOTAVAIL);
        return false;
    }
    // getsockname reads the port actually bound, which differs from the one asked for when that
    // was 0 and the system chose.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    m_epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    m_stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // On this failure the listening socket stays open; the destructor closes it.
    if (m_epoll_fd < 0 || m_stop_fd < 0) {
        m_error = where + std::strerror(errno);
        return false;
    }
    for (int fd : {m_listen_fd, m_stop_fd}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll_fd, EPOLL_CTL_ADD, fd, &event);
    }
    // The thread starts only once every fd is ready, since serve uses them without checks.
    m_thread = std::thread([this] { serve(); });
    return true;
}

std::string MetricsServer::url() const {
    const bool v6 = m_host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + m_host + "]" : platform::comm::printable(m_host)) + ":" +
           std::to_string(m_port) + "/metrics";
}

int MetricsServer::wait_time() const {
    // With no connection there is no deadline, and -1 makes epoll_wait wait without a timeout.
    if (m_connections.empty())
        return -1;
    auto earliest = Clock::time_point::max();
    for (const auto& [fd, connection] : m_connections)
        earliest = std::min(earliest, connection.deadline);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
    // duration_cast cuts off the fraction, so 1 ms is added to wake just after the deadline, not
    // before it: 1500.7 ms left becomes 1501. A past deadline gives 0, and no wait exceeds a
    // minute.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
}

void MetricsServer::serve() {
    epoll_event events[64];
    for (;;) {
        const int ready = ::epoll_wait(m_epoll_fd, events, 64, wait_time());
        // EINTR goes round again; any other error ends serving.
        if (ready < 0 && errno != EINTR)
            return;
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_stop_fd)
                return;
            if (fd == m_listen_fd) {
                accept_clients();
                continue;
            }
            const auto found = m_connections.find(fd);
            // An fd dropped earlier in the same batch is no longer in the map, so its event is
            // skipped.
            if (found == m_connections.end())
                continue;
            // When flush drops the connection its reference is gone, so reading is skipped.
            if ((events[i].events & EPOLLOUT) != 0 && !flush(fd, found->second))
                continue;
            // Hangups and errors also go to on_readable, where recv reports them and the
            // connection is dropped.
            if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0)
                on_readable(fd, found->second);
        }
        // Runs after every wake, timeouts included, so overdue connections go even when no event
        // arrives.
        drop_expired();
    }
}

void MetricsServer::accept_clients() {
    for (;;) {
        // Accepts until accept4 fails, as on EAGAIN once the nonblocking queue is empty, so one
        // wake takes every waiting client.
        const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // The oldest is dropped before the new one is added, so the map never holds more than the
        // limit.
        if (m_connections.size() >= m_limits.connections)
            drop_oldest();
        Connection connection;
        connection.opened = Clock::now();
        connection.deadline = connection.opened + m_limits.head_time;
        m_connections.emplace(fd, std::move(connection));
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll_fd, EPOLL_CTL_ADD, fd, &event);
    }
}

void MetricsServer::on_readable(int fd, Connection& connection) {
    // A closing connection only waits for its response to leave; nothing more is read from it.
    if (connection.closing)
        return;
    char buffer[4096];
    // At most one byte past head_bytes is held: with 8192 and 8000 held, 193 may be read; once
    // 8192 are held, 1. Room never falls to 0, since a recv of zero bytes returns 0 and would look
    // like the peer closing.
    const std::size_t room =
        m_limits.head_bytes + 1 - std::min(connection.in.size(), m_limits.head_bytes);
    const ssize_t got = ::recv(fd, buffer, std::min(room, sizeof buffer), 0);
    // 0 is an orderly close by the peer; EAGAIN and EINTR mean no bytes for now and leave the
    // connection as it is.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        drop(fd);
        return;
    }
    if (got < 0)
        return;
    // The first byte of a new head brings the deadline to head_time from now unless the current
    // one is sooner, so the longer idle time set after a response no longer applies.
    if (connection.in.empty())
        connection.deadline = std::min(connection.deadline, Clock::now() + m_limits.head_time);
    connection.in.append(buffer, static_cast<std::size_t>(got));
    answer_heads(fd, connection);
}

// Answers the first complete head, one response at a time; a head that outgrows its limit is
// answered with 431 and the connection closed.
void MetricsServer::answer_heads(int fd, Connection& connection) {
    // While a response is still being sent, further heads wait in `in`, so responses leave in the
    // order of their requests.
    if (!connection.out.empty() || connection.closing)
        return;
    const auto end = connection.in.find(k_head_end);
    // A head ending past head_bytes counts as too large even when complete: with 8192, a head
    // ending at byte 8195 gets 431; a shorter buffer just waits for more bytes.
    if (end == std::string::npos || end + 4 > m_limits.head_bytes) {
        if (connection.in.size() >= m_limits.head_bytes) {
            connection.out = k_head_too_large;
            connection.closing = true;
            connection.in.clear();
            flush(fd, connection);
        }
        return;
    }
    // Only the head is taken; bytes after it stay in `in` as the start of the next request.
    const std::string head = without_range(connection.in.substr(0, end + 4));
    connection.in.erase(0, end + 4);
    ++connection.requests;
    // The request that reaches requests_per_connection is passed to cpp-httplib as the
    // connection's last, so its response says to close.
    const bool last = connection.requests >= m_limits.requests_per_connection;
    bool closed = false;
    HeadStream stream(fd, head, connection.out);
    // The request is parsed and routed from the head alone, and the response is written into
    // connection.out.
    process_request(stream, last, closed, [](httplib::Request&) {});
    // The connection also closes when the response carries Connection: close, as the 405 and 413
    // answers do.
    connection.closing =
        closed || last || connection.out.find("\r\nConnection: close\r\n") != std::string::npos;
    // Clearing `in` keeps bytes after a closing request, such as a refused body, from ever being
    // parsed.
    if (connection.closing)
        connection.in.clear();
    connection.deadline = Clock::now() + m_limits.write_time;
    flush(fd, connection);
}

// Sends what waits; false when the connection was dropped.
bool MetricsServer::flush(int fd, Connection& connection) {
    while (!connection.out.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t sent = ::send(fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // The socket is full: EPOLLOUT is watched so serve calls flush again when it drains, and
        // the connection stays.
        if (sent < 0 && errno == EAGAIN) {
            watch_output(fd, true);
            return true;
        }
        // A send of 0 bytes or any other error drops the connection.
        if (sent <= 0) {
            drop(fd);
            return false;
        }
        connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    // Everything is sent, so EPOLLOUT is no longer watched and serve does not wake for a writable
    // socket.
    watch_output(fd, false);
    if (connection.closing) {
        drop(fd);
        return false;
    }
    const auto now = Clock::now();
    // With nothing buffered the client gets idle_time for its next request; with part of a head
    // already in, only head_time.
    connection.deadline = now + (connection.in.empty() ? m_limits.idle_time : m_limits.head_time);
    // A pipelined head already buffered is answered now, which may flush again and even drop the
    // connection.
    answer_heads(fd, connection);
    // Hence the result is whether the fd is still in the map, which tells the caller whether its
    // reference is still valid.
    return m_connections.count(fd) != 0;
}

void MetricsServer::watch_output(int fd, bool on) {
    epoll_event event{};
    event.events = EPOLLIN | (on ? EPOLLOUT : 0u);
    event.data.fd = fd;
    ::epoll_ctl(m_epoll_fd, EPOLL_CTL_MOD, fd, &event);
}

void MetricsServer::drop(int fd) {
    ::epoll_ctl(m_epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    // Erasing the entry ends any Connection reference a caller still holds, which is why flush
    // reports whether the fd survived.
    m_connections.erase(fd);
}

void MetricsServer::drop_oldest() {
    const auto oldest = std::min_element(
        m_connections.begin(), m_connections.end(),
        [](const auto& a, const auto& b) { return a.second.opened < b.second.opened; });
    if (oldest != m_connections.end())
        drop(oldest->first);
}

void MetricsServer::drop_expired() {
    const auto now = Clock::now();
    std::vector<int> expired;
    // Expired fds are collected first because drop erases from the map being walked.
    for (const auto& [fd, connection] : m_connections)
        if (connection.deadline <= now)
            expired.push_back(fd);
    for (int fd : expired)
        drop(fd);
}

} // namespace zelt_read
