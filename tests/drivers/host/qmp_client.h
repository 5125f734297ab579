// A client of QEMU's machine protocol (QMP): capabilities, commands and their answers, and
// the events that come in between.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace lab {

class LineReader;

class QmpClient {
public:
    QmpClient();
    ~QmpClient();
    QmpClient(const QmpClient&) = delete;
    QmpClient& operator=(const QmpClient&) = delete;

    // Connects, reads the greeting and leaves capabilities negotiation. Error text or empty.
    std::string connect(const std::string& path);
    // Runs one command and waits for its answer; the error's text, or empty on success.
    std::string execute(const std::string& command, const nlohmann::json& arguments,
                        std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Waits for DEVICE_DELETED of the device `id` (one that came earlier counts too).
    bool wait_device_deleted(const std::string& id, std::chrono::milliseconds deadline);

private:
    // The next message as JSON, or null on a deadline or a closed connection.
    nlohmann::json next_message(std::chrono::milliseconds deadline);
    bool send(const nlohmann::json& message);

    int m_fd = -1;
    std::unique_ptr<LineReader> m_reader;
    std::vector<nlohmann::json> m_events;
};

} // namespace lab
