// The pseudo-terminal of the simulated probe and its COM entry.
#include "sim/pty_port.h"

#include "platform/com_map/com_entry_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

static std::string error_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Closes any earlier pty first, so calling again replaces it; when a step fails, the master is
// closed and the error text names that step, with the fds and path left at their closed values.
std::string PtyPort::open() {
    close();
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return error_text("posix_openpt");
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        // The text is built before ::close, which may change errno.
        std::string error = error_text("unlockpt");
        ::close(master);
        return error;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        std::string error = error_text("ptsname");
        ::close(master);
        return error;
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        std::string error = error_text(name);
        ::close(master);
        return error;
    }
    // Raw from the start: no echo of the program's commands back into the probe.
    termios settings{};
    // When the settings cannot be read, the slave stays as opened; a failing tcsetattr is not
    // reported either.
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(slave, TCSANOW, &settings);
    }
    int flags = fcntl(master, F_GETFL);
    // A non-blocking master lets a read with nothing waiting return at once instead of blocking.
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    m_master = master;
    m_slave = slave;
    m_slave_path = name;
    return {};
}

void PtyPort::close() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Reset after closing, so a second close, such as the destructor's, closes nothing again.
    m_slave = -1;
    m_master = -1;
    m_slave_path.clear();
}

ComEntry::ComEntry(std::string folder, int com_number)
    : m_folder(std::move(folder)), m_com_number(com_number),
      m_path(platform::comm::entry_path(m_folder, com_number)) {}

std::string ComEntry::point_to(const std::string& target) {
    std::string error = platform::comm::write_entry(m_folder, m_com_number, target);
    // The target is kept only on success, so remove touches no entry this object failed to write.
    if (error.empty())
        m_target = target;
    return error;
}

void ComEntry::remove() {
    if (m_target.empty())
        return;
    platform::comm::remove_entry(m_folder, m_com_number, m_target);
    // Cleared so a later remove, such as the destructor's after an explicit one, does nothing.
    m_target.clear();
}

} // namespace sim
