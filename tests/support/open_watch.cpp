// inotify watches for tests.
#include "tests/support/open_watch.h"

#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace test_support {

OpenWatch::OpenWatch(const std::string& path) {
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0 ||
        ::inotify_add_watch(m_inotify, path.c_str(), IN_OPEN | IN_MODIFY | IN_ACCESS) < 0) {
        if (m_inotify >= 0)
            ::close(m_inotify);
        throw std::runtime_error("cannot watch " + path);
    }
}

OpenWatch::~OpenWatch() {
    ::close(m_inotify);
}

bool OpenWatch::touched() {
    // Events are queued at the time of the call, so reading without waiting sees them all.
    char events[4096];
    bool any = false;
    while (::read(m_inotify, events, sizeof events) > 0)
        any = true;
    return any;
}

} // namespace test_support
