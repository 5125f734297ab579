// Raw termios: what a program written straight against the kernel does, exclusive open
// included, and poll() wherever it waits.
#include "bench/comparison/contender.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace comparison {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `end`, cut down to whole milliseconds and never below 0, so the result
// works both as a poll() time-out and as the stop test of the loops below. For example, 0.9 ms
// left gives 0, and the loop ends.
int remaining_ms(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Holds one descriptor, `m_fd`, which is -1 while the port is closed; every operation after open()
// works on it.
class RawContender final : public Contender {
public:
    RawContender(PortNames names, const char* name, bool checks_hang_up)
        : m_names(std::move(names)), m_name(name), m_checks_hang_up(checks_hang_up) {}
    ~RawContender() override { close(); }

    const char* name() const override { return m_name; }

    bool open() override {
        // O_NONBLOCK makes read() and write() return at once, so all waiting happens in poll().
        // O_NOCTTY keeps the port from becoming the controlling terminal.
        m_fd = ::open(m_names.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        termios line{};
        // The exclusive open is both an flock and TIOCEXCL. If either fails, or tcgetattr fails,
        // the descriptor is closed, so `m_fd` is -1 again.
        if (flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ioctl(m_fd, TIOCEXCL) != 0 ||
            tcgetattr(m_fd, &line) != 0) {
            close();
            return false;
        }
        // Sets raw mode and a local line that ignores modem control, with no hardware flow control
        // and one stop bit.
        cfmakeraw(&line);
        line.c_cflag |= CLOCAL | CREAD;
        line.c_cflag &= ~(CRTSCTS | CSTOPB);
        // With VMIN and VTIME both 0, read() returns whatever is queued, which may be nothing.
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = 0;
        cfsetspeed(&line, B9600);
        if (tcsetattr(m_fd, TCSANOW, &line) != 0) {
            close();
            return false;
        }
        return true;
    }

    // Returns early when already closed, so the destructor and open_configure_close() can call it
    // twice. Exclusive mode is cleared before the descriptor goes.
    void close() override {
        if (m_fd < 0)
            return;
        ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }

    int receive_count() override {
        int count = 0;
        // `count` stays 0 if the ioctl fails.
        ioctl(m_fd, FIONREAD, &count);
        return count;
    }

    std::size_t exchange(unsigned char command, char* reply, std::size_t count,
                         int timeout_ms) override {
        // Returns 0 when the command byte was not taken. Otherwise it returns what read_all()
        // gathered in `timeout_ms`, which may be fewer than `count` bytes.
        if (::write(m_fd, &command, 1) != 1)
            return 0;
        return read_all(reply, count, timeout_ms);
    }

    bool read_one(int timeout_ms) override {
        char byte = 0;
        return read_all(&byte, 1, timeout_ms) == 1;
    }

    std::size_t read_all(char* buffer, std::size_t count, int timeout_ms) override {
        // The deadline is fixed once, so the time-out bounds the whole call and not each read.
        // With 100 ms, if one of two bytes arrives at 30 ms, the next poll() waits at most 70 ms.
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::size_t total = 0;
        while (total < count) {
            ssize_t got = ::read(m_fd, buffer + total, count - total);
            if (got > 0) {
                total += static_cast<std::size_t>(got);
                continue;
            }
            // The extra poll runs only in the "raw+check" variant, so its cost shows as the
            // difference from "raw".
            if (got == 0 && m_checks_hang_up)
                check_hang_up();
            int left = remaining_ms(end);
            if (left == 0)
                break;
            pollfd watch{m_fd, POLLIN, 0};
            // This only waits; the next read() decides whether anything came, and the loop exits
            // through remaining_ms().
            poll(&watch, 1, left);
        }
        return total;
    }

    // Mirrors read_all(): it writes until `count` bytes are taken, waits on POLLOUT when the queue
    // is full, and returns the short total at the deadline.
    std::size_t write_all(const char* data, std::size_t count, int timeout_ms) override {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::size_t total = 0;
        while (total < count) {
            ssize_t put = ::write(m_fd, data + total, count - total);
            if (put > 0) {
                total += static_cast<std::size_t>(put);
                continue;
            }
            int left = remaining_ms(end);
            if (left == 0)
                break;
            pollfd watch{m_fd, POLLOUT, 0};
            poll(&watch, 1, left);
        }
        return total;
    }

    bool open_configure_close() override {
        // The result is whether the full open, lock and line setup succeeded; close() is harmless
        // after a failed open because `m_fd` is then -1.
        bool opened = open();
        close();
        return opened;
    }

private:
    // A raw tty reads 0 bytes both when nothing came and after a hang-up: one poll without
    // waiting tells them apart.
    void check_hang_up() {
        pollfd watch{m_fd, POLLIN, 0};
        poll(&watch, 1, 0);
    }

    PortNames m_names;
    // Not owned; each factory below passes a string literal.
    const char* m_name;
    bool m_checks_hang_up;
    int m_fd = -1;
};

} // namespace

std::unique_ptr<Contender> make_raw_contender(const PortNames& names) {
    return std::make_unique<RawContender>(names, "raw", false);
}

// Same code as "raw" under a second name.
std::unique_ptr<Contender> make_raw_twin_contender(const PortNames& names) {
    return std::make_unique<RawContender>(names, "raw twin", false);
}

// The only factory that turns the hang-up poll on.
std::unique_ptr<Contender> make_raw_hang_up_check_contender(const PortNames& names) {
    return std::make_unique<RawContender>(names, "raw+check", true);
}

} // namespace comparison
