// The least a logged reading of a probe at 9600 baud takes, in raw termios: at each start
// write 'B', block in one read until the two reply bytes are there, watch 50 ms for stray
// bytes, append a line to the log, sleep to the next start. zelt_read_logging_bench runs it
// beside zelt-read so that zelt-read's CPU a reading has a floor measured in the same run.
//
//   zelt_read_floor PORT INTERVAL_MS COUNT LOG
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int k_reply_bytes = 2;
constexpr int k_quiet_watch_ms = 50;

bool open_raw(const char* path, int& fd) {
    fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios line{};
    if (fd < 0 || tcgetattr(fd, &line) != 0)
        return false;
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cflag &= ~(CRTSCTS | CSTOPB);
    // A read returns once both reply bytes are there, and not before.
    line.c_cc[VMIN] = k_reply_bytes;
    line.c_cc[VTIME] = 0;
    cfsetspeed(&line, B9600);
    return tcsetattr(fd, TCSANOW, &line) == 0 && tcflush(fd, TCIOFLUSH) == 0;
}

bool read_reply(int fd, unsigned char* reply) {
    int got = 0;
    while (got < k_reply_bytes) {
        const ssize_t n = read(fd, reply + got, static_cast<std::size_t>(k_reply_bytes - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<int>(n);
    }
    return true;
}

// Takes bytes that come within the watch after a reply; they belong to no reading.
void drop_stray_bytes(int fd) {
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, k_quiet_watch_ms) > 0) {
        unsigned char discard[64];
        const int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        while (read(fd, discard, sizeof discard) > 0) {
        }
        fcntl(fd, F_SETFL, flags);
    }
}

void add_nanoseconds(timespec& at, long long nanoseconds) {
    nanoseconds += at.tv_nsec;
    at.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
    at.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zelt_read_floor PORT INTERVAL_MS COUNT LOG\n");
        return 2;
    }
    const long long interval_ns = std::atoll(argv[2]) * 1'000'000LL;
    const long long count = std::atoll(argv[3]);
    int fd = -1;
    if (!open_raw(argv[1], fd)) {
        std::perror(argv[1]);
        return 1;
    }
    const int log = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) {
        std::perror(argv[4]);
        return 1;
    }
    const char header[] = "time,port,fahrenheit\n";
    if (write(log, header, sizeof header - 1) < 0)
        return 1;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long long i = 0; i < count; ++i) {
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        add_nanoseconds(next, interval_ns);
        const unsigned char command = 'B';
        unsigned char reply[k_reply_bytes];
        if (write(fd, &command, 1) != 1 || !read_reply(fd, reply))
            return 1;
        drop_stray_bytes(fd);
        // Sixteenths of a degree Celsius, low byte first; the floor's probe reads above zero.
        const int sixteenths = (reply[1] & 0x07) << 8 | reply[0];
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm utc{};
        gmtime_r(&now.tv_sec, &utc);
        char line[96];
        const std::size_t length = std::strftime(line, sizeof line, "%FT%TZ,COM5,", &utc);
        const int rest = std::snprintf(line + length, sizeof line - length, "%.1f\n",
                                       sixteenths / 16.0 * 9.0 / 5.0 + 32.0);
        if (write(log, line, length + static_cast<std::size_t>(rest)) < 0)
            return 1;
    }
    close(log);
    close(fd);
    return 0;
}
