// QMP over a unix socket: one JSON object a line each way.
#include "tests/drivers/host/qmp_client.h"

#include "tests/drivers/host/unix_socket.h"

#include <unistd.h>

namespace lab {

QmpClient::QmpClient() = default;

// The descriptor is closed only when connect got one; the LineReader reads from it but has no
// close of its own.
QmpClient::~QmpClient() {
    if (m_fd >= 0)
        close(m_fd);
}

// The greeting comes first, and QMP takes ordinary commands only after qmp_capabilities, so a
// missing greeting fails here before any command is sent.
std::string QmpClient::connect(const std::string& path) {
    std::string error;
    m_fd = connect_unix(path, std::chrono::seconds(10), error);
    if (m_fd < 0)
        return error;
    m_reader = std::make_unique<LineReader>(m_fd);
    // A timeout or a closed connection gives null, which has no "QMP" member and so ends in the
    // greeting error.
    nlohmann::json greeting = next_message(std::chrono::seconds(10));
    if (!greeting.contains("QMP"))
        return "no QMP greeting on " + path;
    return execute("qmp_capabilities", nlohmann::json::object());
}

bool QmpClient::send(const nlohmann::json& message) {
    return write_all(m_fd, message.dump() + "\n");
}

// Lines that are not JSON are skipped; parsing with exceptions off marks them discarded instead of
// throwing.
nlohmann::json QmpClient::next_message(std::chrono::milliseconds deadline) {
    std::string line;
    while (m_reader->next_line(line, deadline)) {
        nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
        if (!message.is_discarded())
            return message;
    }
    return nullptr;
}

std::string QmpClient::execute(const std::string& command, const nlohmann::json& arguments,
                               std::chrono::milliseconds deadline) {
    nlohmann::json message = {{"execute", command}};
    if (!arguments.empty())
        message["arguments"] = arguments;
    if (!send(message))
        return "QMP connection lost sending " + command;
    // One deadline covers the whole wait, however many events come before the answer.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        nlohmann::json answer = next_message(left);
        if (answer.is_null())
            return "no QMP answer to " + command;
        // Events met while waiting are kept, so a DEVICE_DELETED that arrives before device_del's
        // own return is still found by wait_device_deleted.
        if (answer.contains("event")) {
            m_events.push_back(answer);
            continue;
        }
        if (answer.contains("error"))
            return command + ": " + answer["error"].value("desc", std::string("error"));
        // A message with none of event, error or return is ignored, and the wait goes on.
        if (answer.contains("return"))
            return {};
    }
}

bool QmpClient::wait_device_deleted(const std::string& id, std::chrono::milliseconds deadline) {
    auto is_it = [&](const nlohmann::json& event) {
        return event.value("event", std::string()) == "DEVICE_DELETED" && event.contains("data") &&
               event["data"].value("device", std::string()) == id;
    };
    // An event kept earlier is taken first and erased, so one event never satisfies two waits.
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (is_it(*it)) {
            m_events.erase(it);
            return true;
        }
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        nlohmann::json message = next_message(left);
        if (message.is_null())
            return false;
        if (is_it(message))
            return true;
        // Other events are kept for later waits; a message that is no event and not the awaited
        // one is dropped.
        if (message.contains("event"))
            m_events.push_back(message);
    }
}

} // namespace lab
