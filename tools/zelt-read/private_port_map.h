// With --device, the ports of a run become entries com1 to com16 of a private COM folder named
// in COMLINK_PORTS, so that the library, which opens ports by COM number, opens device paths.
#pragma once

#include "tools/zelt-read/read_options.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelt_read {

class PrivatePortMap {
public:
    // Makes the folder and an entry for each port (a --com port links to the device its own
    // COM map names), then points COMLINK_PORTS at it. Throws std::runtime_error with the reason.
    explicit PrivatePortMap(const std::vector<PortChoice>& ports);
    // Removes the folder and puts COMLINK_PORTS back.
    ~PrivatePortMap();
    PrivatePortMap(const PrivatePortMap&) = delete;
    PrivatePortMap& operator=(const PrivatePortMap&) = delete;

    // The COM number that opens ports[index].
    int com_number(std::size_t index) const { return static_cast<int>(index) + 1; }
    // An open-failure line about ports[index], naming the port as the user gave it.
    std::string user_line(std::size_t index, const std::string& line) const;

private:
    std::filesystem::path entry(std::size_t index) const;

    std::filesystem::path m_folder;
    std::vector<PortChoice> m_ports;
    std::vector<std::string> m_targets;
    std::optional<std::string> m_previous_ports;
};

} // namespace zelt_read
