// The simulated probe's event loop: one thread, poll on the pty, a signal descriptor and
// (when watched) standard input.
#include "sim/probe_session.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

// One byte at 9600 baud with a start bit, eight data bits and a stop bit.
constexpr auto kByteTime = std::chrono::nanoseconds(10'000'000'000LL / kProbeBaud);
// How often line settings are looked at for the log while nothing else happens.
constexpr int kLineWatchMs = 2;

} // namespace

// An empty path opens no file. A non-empty path is opened for appending, so successive runs add to
// the same log, and m_path_ok records whether it opened.
SimLog::SimLog(bool to_stderr, const std::string& path) : m_to_stderr(to_stderr) {
    if (!path.empty()) {
        m_file = std::fopen(path.c_str(), "a");
        m_path_ok = m_file != nullptr;
    }
}

SimLog::~SimLog() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

// The file is flushed after each line, so the log is complete up to the last event even if the
// process ends abruptly.
void SimLog::line(const std::string& text) {
    if (m_to_stderr)
        std::fprintf(stderr, "zelt-sim: %s\n", text.c_str());
    if (m_file != nullptr) {
        std::fprintf(m_file, "%s\n", text.c_str());
        std::fflush(m_file);
    }
}

ProbeSession::ProbeSession(const SimOptions& options, SimLog& log)
    : m_options(options), m_log(log), m_model(options.probe),
      m_entry(options.ports_dir, options.com_number) {}

// Returns the first error text, or empty once the pty is open and the port entry points at its
// slave. Clearing m_last_shape makes the first line settings seen after each bring-up, including a
// reopen after a hang-up, log as a change.
std::string ProbeSession::bring_up() {
    std::string error = m_pty.open();
    if (error.empty())
        error = m_entry.point_to(m_pty.slave_path());
    if (!error.empty())
        return error;
    m_last_shape.reset();
    m_log.line("ready COM" + std::to_string(m_options.com_number) + " " + m_entry.path() + " -> " +
               m_pty.slave_path());
    return {};
}

int ProbeSession::run() {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    sigaddset(&stop_signals, SIGQUIT);
    // Blocking the stop signals before signalfd turns them into readable events instead of default
    // termination, so the loop can close the pty and remove the entry. Ignoring SIGPIPE makes a
    // write with no reader fail with an error.
    sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    m_signal_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK);

    std::string error = bring_up();
    if (!error.empty()) {
        std::fprintf(stderr, "zelt-sim: %s\n", error.c_str());
        m_entry.remove();
        return 1;
    }
    std::printf("zelt-sim: probe on COM%d (%s)\n", m_options.com_number,
                m_pty.slave_path().c_str());
    std::fflush(stdout);

    while (!m_stop) {
        pollfd fds[3] = {{m_pty.master_fd(), POLLIN, 0},
                         {m_signal_fd, POLLIN, 0},
                         {m_options.watch_stdin ? STDIN_FILENO : -1, POLLIN, 0}};
        // With logging on, poll wakes every 2 ms to sample the line settings; without it, it
        // blocks until the pty, a signal or standard input has an event.
        int timeout = m_log.enabled() ? kLineWatchMs : -1;
        if (poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;
        // Any event on the signal descriptor ends the loop; the signal is not read.
        if (fds[1].revents != 0)
            break;
        // When standard input is not watched its fd is -1, which poll skips. A watched input that
        // reaches end or fails ends the run; its data is dropped.
        if (fds[2].revents != 0) {
            char discard[256];
            if (read(STDIN_FILENO, discard, sizeof discard) <= 0)
                break;
        }
        if (m_log.enabled())
            note_line_changes();
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        unsigned char commands[64];
        ssize_t count = read(m_pty.master_fd(), commands, sizeof commands);
        // Each byte is one command. The batch is abandoned once a stop is seen or a hang-up has
        // closed the pty; a failed read gives a negative count and no commands.
        for (ssize_t i = 0; i < count && !m_stop && m_pty.is_open(); ++i)
            handle_command(commands[i]);
    }

    m_pty.close();
    m_entry.remove();
    if (m_signal_fd >= 0)
        close(m_signal_fd);
    m_log.line("stopped");
    return 0;
}

// m_last_shape is stored even when unreadable, so the next readable shape after a gap is logged
// again.
void ProbeSession::note_line_changes() {
    auto shape = read_line_shape(m_pty.master_fd());
    if (shape && shape != m_last_shape)
        m_log.line("line " + shape->text());
    m_last_shape = shape;
}

// The arrival time is taken first, so the reply delay counts from receipt, not from after the
// logging.
void ProbeSession::handle_command(unsigned char command) {
    auto arrived = std::chrono::steady_clock::now();
    ++m_commands;
    auto shape = read_line_shape(m_pty.master_fd());
    std::string line_text = shape ? shape->text() : "unknown";
    m_log.line("rx " + describe_bytes(std::string(1, static_cast<char>(command))) + " at " +
               line_text);
    m_last_shape = shape;

    // A real probe hears only noise at other rates; it stays quiet.
    if (!shape || shape->baud != kProbeBaud) {
        m_log.line("ignored: line at " + line_text + ", probe listens at 9600");
        return;
    }
    // m_commands also counts ignored bytes. A mute_after of 0 disables muting; with 3, commands 1
    // to 3 are answered and every later one gets silence.
    if (m_options.mute_after != 0 && m_commands > m_options.mute_after) {
        m_log.line("muted: no reply after command " + std::to_string(m_options.mute_after));
        return;
    }
    // An empty reply means the model gives no answer to this byte.
    std::string reply = m_model.reply_to(command);
    if (reply.empty())
        return;

    auto at = arrived + std::chrono::milliseconds(m_options.delay_ms);
    // The command byte itself takes one byte time on a real line.
    if (m_options.pace)
        at += kByteTime;

    // Only the hangup_after-th command is cut: a five-byte reply sends its first two bytes, since
    // 5 / 2 is 2, then the pty closes. A session that does not come back stops.
    if (m_options.hangup_after != 0 && m_commands == m_options.hangup_after) {
        send_reply(reply.substr(0, reply.size() / 2), at);
        if (!hang_up())
            m_stop = true;
        return;
    }
    send_reply(reply, at);
}

// The piece count is clamped to the reply size and raised to 1. Boundaries are size × (k + 1) /
// pieces; five bytes in two pieces give bytes 0–1 and 2–4, with split_gap_ms before the second.
// "tx" is logged only after every byte went out.
void ProbeSession::send_reply(const std::string& reply, TimePoint at) {
    std::size_t pieces = std::min<std::size_t>(m_options.split_pieces, reply.size());
    if (pieces == 0)
        pieces = 1;
    std::size_t start = 0;
    for (std::size_t piece = 0; piece < pieces && !m_stop; ++piece) {
        std::size_t end = reply.size() * (piece + 1) / pieces;
        if (piece > 0)
            at += std::chrono::milliseconds(m_options.split_gap_ms);
        if (m_options.pace) {
            // Each byte leaves when its last bit would have reached the other end.
            for (std::size_t i = start; i < end && !m_stop; ++i) {
                at += kByteTime;
                if (!wait_until(at) || !write_all(&reply[i], 1))
                    return;
            }
        } else if (!wait_until(at) || !write_all(reply.data() + start, end - start)) {
            return;
        }
        start = end;
    }
    m_log.line("tx " + describe_bytes(reply));
}

// EAGAIN means the pty takes nothing right now: wait up to 100 ms for room and retry. Any other
// error, or a write of zero, fails.
bool ProbeSession::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(m_pty.master_fd(), data, size);
        if (written < 0 && errno == EAGAIN) {
            pollfd out{m_pty.master_fd(), POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// True once when has passed. Waits under 20 ms sleep to the exact time without checking for stops.
// Longer ones poll the signal descriptor in 10 ms slices and return false on a stop. The signal
// stays unread, so the main loop sees it too.
bool ProbeSession::wait_until(TimePoint when) {
    while (!m_stop) {
        auto now = std::chrono::steady_clock::now();
        if (now >= when)
            return true;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(when - now);
        // Short waits sleep precisely; long ones keep an ear on the stop signals.
        if (left < std::chrono::milliseconds(20)) {
            std::this_thread::sleep_until(when);
            return true;
        }
        pollfd stop{m_signal_fd, POLLIN, 0};
        if (poll(&stop, 1, 10) > 0)
            m_stop = true;
    }
    return false;
}

// False means the session should end: return_after_ms is negative, a stop came during the wait, or
// the pty could not be brought up again. A value of 0 reopens at once.
bool ProbeSession::hang_up() {
    // The kernel hands written bytes to the other side a little later; closing at once could
    // throw the last of them away.
    wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    m_log.line("hang up");
    m_pty.close();
    if (m_options.return_after_ms < 0)
        return false;
    auto back =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.return_after_ms);
    if (!wait_until(back))
        return false;
    std::string error = bring_up();
    if (!error.empty()) {
        std::fprintf(stderr, "zelt-sim: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace sim
