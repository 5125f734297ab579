// A serial device that exists only in the test: the programs of this folder are linked with
// --wrap for each function of platform/comm/sys_call.h, so every system call the tty driver
// makes comes here first. Calls on the scripted device's path or descriptor are answered from
// the script and written to its log; every other call goes on to the real one. One scripted
// device at a time; not thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <linux/serial.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace scripted {

// What one read answers: bytes (a count of 0 when empty), or an errno.
struct ReadAnswer {
    std::string bytes;
    int error = 0;
};

class ScriptedTty {
public:
    // A serial device (major 4, not a pty) answering at `path`, owned by this user, mode 0660.
    // `path` need not exist: the calls that name it never reach the kernel.
    explicit ScriptedTty(std::string path);
    ~ScriptedTty();
    ScriptedTty(const ScriptedTty&) = delete;
    ScriptedTty& operator=(const ScriptedTty&) = delete;

    const std::string& path() const { return m_path; }
    // The descriptor the device opens as: a real one reserved (on /dev/null) so that no other
    // open gets its number, never handed to the kernel by the driver's calls.
    int fd() const { return m_fd; }

    // --- What the device answers ---
    // `call` (its name in sys::Result::call: "open", "read", "poll", "ioctl(TIOCMGET)", ...)
    // fails with `error`, `times` times or (times < 0) from then on, once `after` more calls
    // of it have gone through.
    void fail(const std::string& call, int error, int times = -1, int after = 0);
    // Read answers in order; when none is left a read finds nothing (EAGAIN).
    void queue_read(ReadAnswer answer) { m_reads.push_back(std::move(answer)); }
    // Revents of the polls to come, in order; when none is left a poll sees nothing.
    void queue_poll(short revents) { m_polls.push_back(revents); }
    // The modem inputs (TIOCM_CTS, TIOCM_DSR, TIOCM_RNG, TIOCM_CAR) from now on; the outputs
    // (TIOCM_DTR, TIOCM_RTS) are what TIOCMBIS/TIOCMBIC left, or set with set_outputs.
    void set_inputs(int bits);
    void set_outputs(int bits);
    int modem_bits() const { return m_modem_bits; }
    // The receive-error counters TIOCGICOUNT reports.
    serial_icounter_struct& counters() { return m_counters; }
    // The serial flags TIOCGSERIAL reports and TIOCSSERIAL sets.
    int serial_flags() const { return m_serial_flags; }
    void set_serial_flags(int flags) { m_serial_flags = flags; }
    void set_received_count(int count) { m_received_count = count; }
    // The device number stat reports (a serial port, major 4, unless set).
    void set_device_number(unsigned device_major, unsigned device_minor);
    // A driver that keeps only this character size (CS8, ...) of what TCSETS2 asks; 0 keeps all.
    void keep_only_character_size(unsigned size) { m_kept_size = size; }
    // The line record the device holds, as TCGETS2 reads it.
    const std::vector<unsigned char>& line_record() const { return m_line; }

    // --- What the driver asked ---
    // Each call on the device, in order: its name, and for TIOCMBIS/TIOCMBIC the lines
    // ("ioctl(TIOCMBIS) DTR"), for tcflush/tcflow the selector ("tcflow(TCOOFF)").
    const std::vector<std::string>& log() const { return m_log; }
    // The log entries whose name starts with `prefix` ("ioctl(TIOCM").
    std::vector<std::string> log_of(const std::string& prefix) const;
    void clear_log() { m_log.clear(); }
    bool is_open() const { return m_open; }
    bool is_exclusive() const { return m_exclusive; }
    const std::string& written() const { return m_written; }

    // --- For the wrap functions ---
    static ScriptedTty* active();
    bool names(const char* path) const { return path != nullptr && m_path == path; }
    // Logs `entry`; true, with `error` set, when a failure is planned for `call`.
    bool planned_failure(const std::string& call, const std::string& entry, int& error);
    struct Answer {
        long value = 0;
        int error = 0;
    };
    Answer open_device();
    Answer close_descriptor();
    Answer stat_device(struct stat& info) const;
    Answer read_some(void* buffer, std::size_t count);
    Answer write_some(const void* data, std::size_t count);
    Answer poll_now();
    Answer io_control(unsigned long request, void* argument, const std::string& name);

private:
    struct Failure {
        int error;
        int times;
        int after;
    };

    std::string m_path;
    int m_fd = -1;
    std::map<std::string, Failure> m_failures;
    std::deque<ReadAnswer> m_reads;
    std::deque<short> m_polls;
    int m_modem_bits = 0;
    serial_icounter_struct m_counters{};
    int m_serial_flags = 0;
    int m_received_count = 0;
    dev_t m_device = 0;
    unsigned m_kept_size = 0;
    std::vector<unsigned char> m_line;
    std::vector<std::string> m_log;
    bool m_open = false;
    bool m_exclusive = false;
    std::string m_written;
};

} // namespace scripted
