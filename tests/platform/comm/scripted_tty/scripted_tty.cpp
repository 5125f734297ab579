// The scripted device and the --wrap functions that route the driver's calls to it.
#include "tests/platform/comm/scripted_tty/scripted_tty.h"

#include "platform/comm/sys_call.h"
#include "platform/comm/termios2_speed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace scripted {
namespace {

// The one live ScriptedTty that the wrap functions consult: the constructor sets it, the
// destructor clears it, and the constructor throws while it is already set.
ScriptedTty* s_active = nullptr;

// A serial port's device number (ttyS6): not a pty, so the driver asks for modem lines,
// counters and low-latency mode.
constexpr unsigned k_serial_major = 4;
// Stored through makedev in m_device, which stat_device reports; set_device_number can change it.
constexpr unsigned k_serial_minor = 70;

// Builds the suffix of a TIOCMBIS/TIOCMBIC log entry: DTR and RTS together give "DTR|RTS", RTS
// alone gives "RTS", neither gives "none", and any other bit is ignored.
std::string line_names(int bits) {
    std::string names;
    for (auto [bit, name] : {std::pair{TIOCM_DTR, "DTR"}, std::pair{TIOCM_RTS, "RTS"}}) {
        if ((bits & bit) != 0)
            names += (names.empty() ? "" : "|") + std::string(name);
    }
    return names.empty() ? "none" : names;
}

// A selector outside the three known ones is logged as its number, so the log never drops a call.
std::string flush_name(int selector) {
    switch (selector) {
    case TCIFLUSH:
        return "TCIFLUSH";
    case TCOFLUSH:
        return "TCOFLUSH";
    case TCIOFLUSH:
        return "TCIOFLUSH";
    }
    return std::to_string(selector);
}

std::string flow_name(int action) {
    switch (action) {
    case TCOOFF:
        return "TCOOFF";
    case TCOON:
        return "TCOON";
    case TCIOFF:
        return "TCIOFF";
    case TCION:
        return "TCION";
    }
    return std::to_string(action);
}

} // namespace

ScriptedTty::ScriptedTty(std::string path) : m_path(std::move(path)) {
    // Throws before touching anything, so the first device's registration and descriptor stay as
    // they were.
    if (s_active != nullptr)
        throw std::logic_error("one scripted tty at a time");
    // The descriptor is real so its number stays taken; O_CLOEXEC keeps it out of child processes.
    m_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        throw std::runtime_error("cannot reserve a descriptor");
    m_device = makedev(k_serial_major, k_serial_minor);
    // Set only after the descriptor exists, so a throw above leaves no registration behind.
    s_active = this;
    // A port as the kernel leaves it: 9600 baud, 8 data bits, receiver on, modem lines ignored.
    platform::tty::KernelLine line;
    line.control_flags = CS8 | CREAD | CLOCAL;
    platform::tty::set_line_speed(line, 9600, B9600);
    // Writes on m_fd while this device is active; m_line, which TCGETS2 copies out, is filled only
    // by a TCSETS2 answered in io_control.
    platform::tty::write_line(m_fd, line);
    // Cleared so that the log starts empty whatever the setup above may have logged.
    m_log.clear();
}

void ScriptedTty::set_device_number(unsigned device_major, unsigned device_minor) {
    // Changes only what stat_device reports; nothing else reads m_device.
    m_device = makedev(device_major, device_minor);
}

ScriptedTty::~ScriptedTty() {
    // Cleared before the descriptor is closed; a wrap call made after this reaches the real
    // function.
    s_active = nullptr;
    ::close(m_fd);
}

ScriptedTty* ScriptedTty::active() {
    return s_active;
}

// Keeps one plan per call name and overwrites any earlier one with fresh counters. For example,
// fail("ioctl(TCSETS2)", EINVAL, 1, 1) lets the first TCSETS2 through, fails the second and lets
// all later ones through.
void ScriptedTty::fail(const std::string& call, int error, int times, int after) {
    m_failures[call] = Failure{error, times, after};
}

void ScriptedTty::set_inputs(int bits) {
    constexpr int inputs = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR;
    // Only the four input bits change; DTR and RTS keep their values. With DTR set,
    // set_inputs(TIOCM_CTS | TIOCM_DTR) gives DTR|CTS, because DTR in `bits` is masked out.
    m_modem_bits = (m_modem_bits & ~inputs) | (bits & inputs);
}

void ScriptedTty::set_outputs(int bits) {
    constexpr int outputs = TIOCM_DTR | TIOCM_RTS;
    m_modem_bits = (m_modem_bits & ~outputs) | (bits & outputs);
}

// Keeps the log's order; the prefix "ioctl(TC" matches both TCGETS2 and TCSETS2 entries.
std::vector<std::string> ScriptedTty::log_of(const std::string& prefix) const {
    std::vector<std::string> entries;
    for (const std::string& entry : m_log) {
        if (entry.starts_with(prefix))
            entries.push_back(entry);
    }
    return entries;
}

// The entry is logged first, so a refused call appears in the log too.
bool ScriptedTty::planned_failure(const std::string& call, const std::string& entry, int& error) {
    m_log.push_back(entry);
    auto found = m_failures.find(call);
    // An exhausted plan (times 0) is passed over before `after` is looked at, so it consumes
    // nothing.
    if (found == m_failures.end() || found->second.times == 0)
        return false;
    // Calls are let through until `after` reaches 0; only then can the plan fail.
    if (found->second.after > 0) {
        --found->second.after;
        return false;
    }
    // A negative count is never decremented, so that plan fails on every later call.
    if (found->second.times > 0)
        --found->second.times;
    error = found->second.error;
    return true;
}

ScriptedTty::Answer ScriptedTty::open_device() {
    // Flags are not looked at; every scripted open answers with the same reserved descriptor.
    m_open = true;
    return {m_fd, 0};
}

ScriptedTty::Answer ScriptedTty::close_descriptor() {
    // Only marks the device closed. m_fd stays open so its number stays reserved, and the next
    // open answers with it again.
    m_open = false;
    return {};
}

ScriptedTty::Answer ScriptedTty::stat_device(struct stat& info) const {
    // Zeroed first so no field from a real stat survives; the mode 0660 and effective uid and gid
    // are what the permission-refusal line describes.
    info = {};
    info.st_mode = S_IFCHR | 0660;
    info.st_rdev = m_device;
    info.st_uid = ::geteuid();
    info.st_gid = ::getegid();
    return {};
}

ScriptedTty::Answer ScriptedTty::read_some(void* buffer, std::size_t count) {
    // With nothing queued the answer is EAGAIN, the same as a non-blocking read with no data.
    if (m_reads.empty())
        return {-1, EAGAIN};
    ReadAnswer& next = m_reads.front();
    // An error answer is used up whole by one read.
    if (next.error != 0) {
        int error = next.error;
        m_reads.pop_front();
        return {-1, error};
    }
    // A short buffer takes part of an answer and the rest stays first in the queue: "abc" read
    // with a count of 2 gives "ab", and "c" answers the next read. An answer with no bytes and no
    // error gives 0 and is removed.
    std::size_t taken = std::min(count, next.bytes.size());
    std::memcpy(buffer, next.bytes.data(), taken);
    next.bytes.erase(0, taken);
    if (next.bytes.empty())
        m_reads.pop_front();
    return {static_cast<long>(taken), 0};
}

ScriptedTty::Answer ScriptedTty::write_some(const void* data, std::size_t count) {
    // Takes every byte at once, so a scripted write is never short.
    m_written.append(static_cast<const char*>(data), count);
    return {static_cast<long>(count), 0};
}

ScriptedTty::Answer ScriptedTty::poll_now() {
    // With nothing queued a poll reports no events (revents 0).
    if (m_polls.empty())
        return {0, 0};
    short revents = m_polls.front();
    m_polls.pop_front();
    return {revents, 0};
}

ScriptedTty::Answer ScriptedTty::io_control(unsigned long request, void* argument,
                                            const std::string& name) {
    // Requests are told apart by `name`, not by the request code; `request` is used only for the
    // size it encodes.
    auto as_int = [&] { return static_cast<int*>(argument); };
    if (name == "ioctl(TCGETS2)") {
        // m_line takes the size of the caller's structure: bytes missing because no TCSETS2 was
        // made are zero, and extra bytes are dropped.
        std::size_t size = _IOC_SIZE(request);
        m_line.resize(size);
        std::memcpy(argument, m_line.data(), size);
    } else if (name == "ioctl(TCSETS2)") {
        std::size_t size = _IOC_SIZE(request);
        const auto* bytes = static_cast<const unsigned char*>(argument);
        m_line.assign(bytes, bytes + size);
        // Only the CSIZE bits of the stored control word are replaced, at offset 2 *
        // sizeof(tcflag_t). A CS7 request with CS8 kept is stored as CS8 with the other control
        // bits untouched, and the next TCGETS2 shows it.
        if (m_kept_size != 0) {
            // The record starts with the input, output and control flag words.
            tcflag_t control = 0;
            std::memcpy(&control, m_line.data() + 2 * sizeof control, sizeof control);
            control = (control & ~tcflag_t{CSIZE}) | m_kept_size;
            std::memcpy(m_line.data() + 2 * sizeof control, &control, sizeof control);
        }
    } else if (name == "ioctl(TIOCEXCL)") {
        m_exclusive = true;
    } else if (name == "ioctl(TIOCNXCL)") {
        m_exclusive = false;
    } else if (name == "ioctl(TIOCMGET)") {
        *as_int() = m_modem_bits;
    } else if (name == "ioctl(TIOCMBIS)") {
        // TIOCMBIS and TIOCMBIC apply every bit they are given, input lines included.
        m_modem_bits |= *as_int();
    } else if (name == "ioctl(TIOCMBIC)") {
        m_modem_bits &= ~*as_int();
    } else if (name == "ioctl(TIOCGICOUNT)") {
        *static_cast<serial_icounter_struct*>(argument) = m_counters;
    } else if (name == "ioctl(TIOCGSERIAL)") {
        // Only the flags are reported; every other serial_struct field reads as zero.
        serial_struct serial{};
        serial.flags = m_serial_flags;
        *static_cast<serial_struct*>(argument) = serial;
    } else if (name == "ioctl(TIOCSSERIAL)") {
        // Only the flags of TIOCSSERIAL are kept.
        m_serial_flags = static_cast<serial_struct*>(argument)->flags;
    } else if (name == "ioctl(FIONREAD)") {
        *as_int() = m_received_count;
    } else if (name == "ioctl(TIOCOUTQ)") {
        *as_int() = 0;
    } else if (name != "ioctl(TIOCSBRK)" && name != "ioctl(TIOCCBRK)") {
        // Break on and off are accepted and do nothing; any other request name is refused with
        // ENOTTY, as on a device that is not a terminal.
        return {-1, ENOTTY};
    }
    return {};
}

} // namespace scripted

// The wrap functions: the linker sends the driver's calls of platform::sys here (see
// CMakeLists.txt for the mangled names), and __real_ reaches sys_call.cpp's own.
using platform::sys::Result;
using scripted::ScriptedTty;

namespace {

// Answers through the script, or fails as planned; `call` names the call in the Result.
template <typename Answer>
Result scripted_call(ScriptedTty& tty, const char* call, const std::string& entry, Answer answer) {
    // A planned failure returns before `answer` runs, so the device's state does not change: a
    // refused TIOCEXCL leaves exclusive mode off.
    int error = 0;
    if (tty.planned_failure(call, entry, error))
        return Result{-1, error, call};
    ScriptedTty::Answer got = answer();
    // A scripted error becomes value -1 with that errno; otherwise the answer's value is passed on
    // with error 0.
    return got.error != 0 ? Result{-1, got.error, call} : Result{got.value, 0, call};
}

ScriptedTty* on_device(int fd) {
    ScriptedTty* tty = ScriptedTty::active();
    // Only the reserved descriptor is scripted; any other descriptor goes to the real call.
    return tty != nullptr && tty->fd() == fd ? tty : nullptr;
}

ScriptedTty* at_path(const char* path) {
    ScriptedTty* tty = ScriptedTty::active();
    // The path must match exactly, so another spelling of the same file reaches the kernel.
    return tty != nullptr && tty->names(path) ? tty : nullptr;
}

} // namespace

extern "C" {

// Declarations only; the linker's --wrap resolves the __real_ names to the original functions.
Result __real__ZN8platform3sys11open_deviceEPKci(const char* path, int flags);
Result __real__ZN8platform3sys16close_descriptorEi(int fd);
Result __real__ZN8platform3sys9read_someEiPvm(int fd, void* buffer, std::size_t count);
Result __real__ZN8platform3sys10write_someEiPKvm(int fd, const void* data, std::size_t count);
Result __real__ZN8platform3sys9stat_pathEPKcR4stat(const char* path, struct stat& info);
Result __real__ZN8platform3sys15stat_descriptorEiR4stat(int fd, struct stat& info);
Result __real__ZN8platform3sys14lock_exclusiveEi(int fd);
Result __real__ZN8platform3sys5flushEii(int fd, int queue_selector);
Result __real__ZN8platform3sys4flowEii(int fd, int action);
Result __real__ZN8platform3sys8poll_nowEis(int fd, short events);
Result __real__ZN8platform3sys10io_controlEimPvPKc(int fd, unsigned long request, void* argument,
                                                   const char* name);

Result __wrap__ZN8platform3sys11open_deviceEPKci(const char* path, int flags) {
    ScriptedTty* tty = at_path(path);
    if (tty == nullptr)
        return __real__ZN8platform3sys11open_deviceEPKci(path, flags);
    return scripted_call(*tty, "open", "open", [&] { return tty->open_device(); });
}

Result __wrap__ZN8platform3sys16close_descriptorEi(int fd) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys16close_descriptorEi(fd);
    // A failed close has released the descriptor all the same.
    Result closed = scripted_call(*tty, "close", "close", [&] { return tty->close_descriptor(); });
    // Runs even when a planned failure skipped the answer, so the device ends up closed either
    // way.
    tty->close_descriptor();
    return closed;
}

Result __wrap__ZN8platform3sys9read_someEiPvm(int fd, void* buffer, std::size_t count) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys9read_someEiPvm(fd, buffer, count);
    return scripted_call(*tty, "read", "read", [&] { return tty->read_some(buffer, count); });
}

Result __wrap__ZN8platform3sys10write_someEiPKvm(int fd, const void* data, std::size_t count) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys10write_someEiPKvm(fd, data, count);
    return scripted_call(*tty, "write", "write", [&] { return tty->write_some(data, count); });
}

Result __wrap__ZN8platform3sys9stat_pathEPKcR4stat(const char* path, struct stat& info) {
    ScriptedTty* tty = at_path(path);
    if (tty == nullptr)
        return __real__ZN8platform3sys9stat_pathEPKcR4stat(path, info);
    return scripted_call(*tty, "stat", "stat", [&] { return tty->stat_device(info); });
}

Result __wrap__ZN8platform3sys15stat_descriptorEiR4stat(int fd, struct stat& info) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys15stat_descriptorEiR4stat(fd, info);
    // Logged as "fstat" so it can be planned apart from "stat", but it answers like stat.
    return scripted_call(*tty, "fstat", "fstat", [&] { return tty->stat_device(info); });
}

Result __wrap__ZN8platform3sys14lock_exclusiveEi(int fd) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys14lock_exclusiveEi(fd);
    // flock always succeeds unless a failure is planned for it.
    return scripted_call(*tty, "flock", "flock", [] { return ScriptedTty::Answer{}; });
}

Result __wrap__ZN8platform3sys5flushEii(int fd, int queue_selector) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys5flushEii(fd, queue_selector);
    // The log entry carries the selector, but the plan is looked up under "tcflush" alone, so one
    // plan covers every selector.
    return scripted_call(*tty, "tcflush", "tcflush(" + scripted::flush_name(queue_selector) + ")",
                         [] { return ScriptedTty::Answer{}; });
}

Result __wrap__ZN8platform3sys4flowEii(int fd, int action) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys4flowEii(fd, action);
    return scripted_call(*tty, "tcflow", "tcflow(" + scripted::flow_name(action) + ")",
                         [] { return ScriptedTty::Answer{}; });
}

Result __wrap__ZN8platform3sys8poll_nowEis(int fd, short events) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys8poll_nowEis(fd, events);
    return scripted_call(*tty, "poll", "poll", [&] { return tty->poll_now(); });
}

Result __wrap__ZN8platform3sys10io_controlEimPvPKc(int fd, unsigned long request, void* argument,
                                                   const char* name) {
    ScriptedTty* tty = on_device(fd);
    if (tty == nullptr)
        return __real__ZN8platform3sys10io_controlEimPvPKc(fd, request, argument, name);
    // The lines are read from `argument` before the call is scripted, and they go only into the
    // log entry; the plan is looked up under the plain name.
    std::string entry = name;
    if (entry == "ioctl(TIOCMBIS)" || entry == "ioctl(TIOCMBIC)")
        entry += " " + scripted::line_names(*static_cast<int*>(argument));
    return scripted_call(*tty, name, entry,
                         [&] { return tty->io_control(request, argument, name); });
}

} // extern "C"
