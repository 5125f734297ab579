// zelt-read against zelt-sim on ptys mapped in a private COM folder, which the programs the
// test starts find through COMLINK_PORTS.
#pragma once

#include "tests/support/ports_folder.h"
#include "tests/e2e/support/sim_process.h"
#include "tests/e2e/support/wait_for.h"
#include "tests/tools/zelt-read/zelt_read_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

namespace zelt_read_test {

// An ISO-8601 UTC time as the logs write it.
inline const std::string k_time_pattern = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";

class ZeltReadTest : public ::testing::Test {
protected:
    test_support::PortsFolder m_folder{"zelt-read-ports"};
    std::vector<std::unique_ptr<e2e::SimProcess>> m_sims;

    // Starts zelt-sim on COM`com` and waits for its entry.
    e2e::SimProcess& start_sim(int com, std::vector<std::string> options) {
        m_sims.push_back(std::make_unique<e2e::SimProcess>(m_folder.path(), com, options));
        EXPECT_TRUE(m_sims.back()->wait_ready());
        return *m_sims.back();
    }
    // The device the entry of COM`com` names.
    std::string device_of(int com) const {
        char target[4096];
        const ssize_t length = ::readlink(m_folder.entry(com).c_str(), target, sizeof target - 1);
        return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
    }
    std::string file(const std::string& name) const { return m_folder.path() + "/" + name; }
};

// Fields first to last of a CSV line without quoted fields, joined by commas again.
inline std::string csv_columns(const std::string& line, std::size_t first, std::size_t last) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    std::string joined;
    for (std::size_t i = first; i <= last && i < fields.size(); ++i)
        joined += (i == first ? "" : ",") + fields[i];
    return joined;
}

inline bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

} // namespace zelt_read_test
