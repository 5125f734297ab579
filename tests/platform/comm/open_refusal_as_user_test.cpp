// The refusals that depend on who opens, once more as a user outside root. Root passes TIOCEXCL,
// so as root a second open is refused by flock (EWOULDBLOCK); anyone else is refused by the
// kernel's exclusive mode at open() itself (EBUSY). A child process gives up root to an unused
// uid and opens a pty that the uid may use.
#include "tests/support/mapped_pty.h"
#include "platform/port_info/open_report.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::comm {
namespace {

using test_support::MappedPty;

HANDLE open_path(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// Closes this process's descriptors on `path`: a forked child's copies of its parent's would
// make it a holder itself.
void close_descriptors_on(const std::string& path) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    for (int fd : found)
        close(fd);
}

// What a refused open showed the child.
struct Refusal {
    int raw_errno = 0; // what a plain open() of the device failed with
    DWORD windows_error = 0;
    std::string line;
};

class OpenRefusalAsUser : public ::testing::Test {
protected:
    static constexpr uid_t k_user = 4247;

    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to become another user";
        ASSERT_EQ(getpwuid(k_user), nullptr) << "uid " << k_user << " is in use here";
        ASSERT_EQ(chown(m_pty.slave_path().c_str(), k_user, k_user), 0);
        ASSERT_EQ(chmod(m_pty.slave_path().c_str(), 0600), 0);
    }

    // Opens the pty in a child that has become k_user and keeps none of its parent's
    // descriptors; with `hold_first` the child holds the port itself before it opens again.
    Refusal refused_as_user(bool hold_first) {
        const test_support::ForkedRun run = test_support::run_forked([&](int report_fd) {
            set_open_report_hook([](const char*) {});
            close_descriptors_on(m_pty.slave_path());
            if (setgroups(0, nullptr) != 0 || setgid(k_user) != 0 || setuid(k_user) != 0)
                return 3;
            if (hold_first && open_path(m_pty.slave_path()) == INVALID_HANDLE_VALUE)
                return 4;
            int raw = ::open(m_pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            int raw_errno = raw < 0 ? errno : 0;
            HANDLE second = open_path(m_pty.slave_path());
            std::string report =
                std::to_string(raw_errno) + " " +
                std::to_string(second == INVALID_HANDLE_VALUE ? GetLastError() : 0) + " " +
                last_open_failure();
            return write(report_fd, report.data(), report.size()) < 0 ? 5 : 0;
        });
        EXPECT_TRUE(run.exit.ok()) << run.exit.wait_status;
        const std::string& report = run.report;
        Refusal refusal;
        std::size_t first_space = report.find(' ');
        std::size_t second_space = report.find(' ', first_space + 1);
        if (second_space == std::string::npos)
            return refusal;
        refusal.raw_errno = std::stoi(report.substr(0, first_space));
        refusal.windows_error =
            static_cast<DWORD>(std::stoul(report.substr(first_space + 1, second_space)));
        refusal.line = report.substr(second_space + 1);
        return refusal;
    }

    MappedPty m_pty{44};
};

TEST_F(OpenRefusalAsUser, PortHeldByRootIsInUse) {
    HANDLE first = m_pty.open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    Refusal refusal = refused_as_user(false);
    EXPECT_EQ(refusal.raw_errno, EBUSY) << "the kernel's exclusive mode refuses this user";
    EXPECT_EQ(refusal.windows_error, DWORD{ERROR_ACCESS_DENIED});
    // Root's descriptors are hidden from the user, so no holder can be named.
    EXPECT_EQ(refusal.line.rfind(m_pty.slave_path() + ": in use by another program", 0), 0u)
        << refusal.line;
    CloseHandle(first);
}

TEST_F(OpenRefusalAsUser, PortHeldByThisProgramSaysSo) {
    Refusal refusal = refused_as_user(true);
    EXPECT_EQ(refusal.raw_errno, EBUSY);
    EXPECT_EQ(refusal.windows_error, DWORD{ERROR_ACCESS_DENIED});
    EXPECT_NE(refusal.line.find(": in use by this program: the port is still open in it"),
              std::string::npos)
        << refusal.line;
}

} // namespace
} // namespace platform::comm
