// The host's end of one of QEMU's socket character devices: a thread that reads what the
// guest's device sends and answers through a responder, and writes of the host's own.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lab {

class SocketPeer {
public:
    // The bytes to send back for what arrived; empty for none.
    using Responder = std::function<std::string(const std::string& received)>;

    explicit SocketPeer(Responder responder) : m_responder(std::move(responder)) {}
    ~SocketPeer();
    SocketPeer(const SocketPeer&) = delete;
    SocketPeer& operator=(const SocketPeer&) = delete;

    // Connects (retrying while QEMU makes the socket) and starts answering. Error text or empty.
    std::string connect(const std::string& path);
    // Sends bytes of the host's own; false when the connection is gone.
    bool send(const std::string& bytes);
    // Bytes received so far.
    std::size_t received() const { return m_received; }

private:
    void serve();

    Responder m_responder;
    int m_fd = -1;
    std::mutex m_write_mutex;
    std::atomic<bool> m_running{false};
    std::atomic<std::size_t> m_received{0};
    std::thread m_thread;
};

} // namespace lab
