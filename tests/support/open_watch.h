// Watches one file or device for being opened, modified or read (inotify), so that a test can
// show that something refused was never touched.
#pragma once

#include <string>

namespace test_support {

class OpenWatch {
public:
    // Throws std::runtime_error when the path cannot be watched.
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // True when the path was opened, written or read since the watch began (or since the
    // last call).
    bool touched();

private:
    int m_inotify = -1;
};

} // namespace test_support
