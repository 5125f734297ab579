// Opening the tty behind a COM number or a device path: only a terminal device, exclusively,
// in raw mode; anything else is refused before it is opened where the kernel lets us tell.
#include "platform/com_map/com_map.h"
#include "platform/comm/dcb_rules.h"
#include "platform/comm/dcb_termios.h"
#include "platform/comm/drivers.h"
#include "platform/comm/errno_map.h"
#include "platform/comm/line_rate_rules.h"
#include "platform/port_info/open_diagnostic.h"
#include "platform/port_info/open_report.h"
#include "platform/port_info/system_roots.h"
#include "platform/comm/termios2_speed.h"
#include "platform/comm/tty_device.h"
#include "platform/port_info/tty_identity.h"
#include "platform/comm/tty_kernel_line.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/serial.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace platform::tty {
namespace {

constexpr unsigned k_pty_slave_first_major = 136;
constexpr unsigned k_pty_slave_last_major = 143;
constexpr unsigned k_legacy_pty_slave_major = 3;

struct Failure {
    DWORD error = ERROR_SUCCESS;
    std::string reason;
};

Failure from_errno(const comm::OpenSubject& subject, comm::OpenStep step, const sys::Result& result,
                   const struct stat* device) {
    return {comm::windows_error_from_errno(result.error),
            comm::open_failure_reason(subject, step, result.error, device)};
}

// Refuses, before anything is opened, what is not a terminal device: a file or folder that a
// COM entry names by mistake, /dev/null, and the tty nodes that are no port (opening /dev/ptmx
// makes a new pty; /dev/tty is the opener's own terminal). A number sysfs does not know is let
// through to the terminal check after opening.
Failure check_kind(const struct stat& info) {
    std::string reason = comm::not_a_port_reason(info, comm::system_roots());
    if (reason.empty())
        return {};
    return {ERROR_FILE_NOT_FOUND, std::move(reason)};
}

bool is_pty_slave(const struct stat& info) {
    unsigned device_major = major(info.st_rdev);
    return (device_major >= k_pty_slave_first_major && device_major <= k_pty_slave_last_major) ||
           device_major == k_legacy_pty_slave_major;
}

// How the hardware divides its clock for a rate: from the tty's driver in sysfs and the UART
// type and base rate of TIOCGSERIAL.
LineClock probe_line_clock(int fd, const struct stat& info) {
    const comm::SystemRoots& roots = comm::system_roots();
    std::string name = comm::kernel_device_name(info.st_rdev, roots);
    if (name.empty())
        return {};
    std::error_code missing;
    std::filesystem::path driver = std::filesystem::read_symlink(
        std::filesystem::path(roots.sys) / "class/tty" / name / "device/driver", missing);
    serial_struct serial{};
    if (!sys::io_control(fd, TIOCGSERIAL, &serial, "ioctl(TIOCGSERIAL)").ok())
        serial = {};
    return line_clock_of(name, missing ? std::string() : driver.filename().string(), serial.type,
                         serial.baud_base);
}

// Learns once what the device has: modem lines, error counters, its rate rule. A pty has none
// of them, and its device number says so without asking.
TtyTraits probe_traits(int fd, const struct stat& info) {
    TtyTraits traits;
    traits.is_pty = is_pty_slave(info);
    if (traits.is_pty)
        return traits;
    int lines = 0;
    if (sys::io_control(fd, TIOCMGET, &lines, "ioctl(TIOCMGET)").ok())
        traits.modem_lines = Support::present;
    serial_icounter_struct counts{};
    if (sys::io_control(fd, TIOCGICOUNT, &counts, "ioctl(TIOCGICOUNT)").ok()) {
        traits.error_counters = Support::present;
        traits.counts.values = {counts.frame, counts.parity, counts.overrun, counts.brk,
                                counts.buf_overrun};
    }
    traits.line_clock = probe_line_clock(fd, info);
    return traits;
}

// Low-latency mode where the driver has it, so adapters pass replies on at once.
void request_low_latency(int fd) {
    serial_struct serial{};
    if (!sys::io_control(fd, TIOCGSERIAL, &serial, "ioctl(TIOCGSERIAL)").ok())
        return;
    if ((serial.flags & ASYNC_LOW_LATENCY) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    sys::io_control(fd, TIOCSSERIAL, &serial, "ioctl(TIOCSSERIAL)");
}

// The line format the device has now, over the defaults; flow control off.
DCB starting_dcb(const KernelLine& line) {
    DCB dcb = comm::default_dcb();
    termios attributes = as_termios(line);
    termios_to_dcb(attributes, dcb);
    dcb.fOutxCtsFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fParity = 0;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    DWORD rate = rate_of_speed(cfgetospeed(&attributes));
    if (rate == 0)
        rate = line.output_rate;
    dcb.BaudRate = rate != 0 ? rate : CBR_9600;
    if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5)
        dcb.StopBits = TWOSTOPBITS;
    return dcb;
}

std::unique_ptr<TtyDevice> open_tty(const comm::OpenSubject& subject, Failure& failure) {
    const std::string& path = subject.path;
    struct stat info {};
    if (sys::Result found = sys::stat_path(path.c_str(), info); !found.ok()) {
        failure = from_errno(subject, comm::OpenStep::find, found, nullptr);
        return nullptr;
    }
    if (failure = check_kind(info); failure.error != ERROR_SUCCESS)
        return nullptr;

    sys::Result opened = sys::open_device(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (!opened.ok()) {
        failure = from_errno(subject, comm::OpenStep::open, opened, &info);
        return nullptr;
    }
    UniqueFd fd(static_cast<int>(opened.value));
    // The path may have changed between stat and open; check what was really opened.
    if (sys::Result checked = sys::stat_descriptor(fd.get(), info); !checked.ok()) {
        failure = from_errno(subject, comm::OpenStep::open, checked, &info);
        return nullptr;
    }
    if (failure = check_kind(info); failure.error != ERROR_SUCCESS)
        return nullptr;
    KernelLine line;
    if (sys::Result got = read_line(fd.get(), line); !got.ok()) {
        failure = from_errno(subject, comm::OpenStep::read_settings, got, &info);
        if (got.error == ENOTTY || got.error == EINVAL)
            failure.error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    // flock holds also against root, whom TIOCEXCL lets through.
    if (sys::Result locked = sys::lock_exclusive(fd.get()); !locked.ok()) {
        // Closed first, so that the holders named are the others alone.
        fd.reset();
        failure = from_errno(subject, comm::OpenStep::lock, locked, &info);
        return nullptr;
    }
    if (sys::Result excl = sys::io_control(fd.get(), TIOCEXCL, nullptr, "ioctl(TIOCEXCL)");
        !excl.ok()) {
        failure = from_errno(subject, comm::OpenStep::exclusive, excl, &info);
        return nullptr;
    }
    ExclusiveMode exclusive(fd.get());

    DCB dcb = starting_dcb(line);
    bool is_pty = is_pty_slave(info);
    // Raw mode at the speed the line has; a line left raw by an earlier open costs no write.
    KernelLine raw = line_for(line, dcb, is_pty);
    if (raw != line) {
        sys::Result set = write_line(fd.get(), raw);
        if (set.ok())
            set = read_line(fd.get(), line);
        if (!set.ok()) {
            failure = from_errno(subject, comm::OpenStep::write_settings, set, &info);
            return nullptr;
        }
    }
    if (!is_pty)
        request_low_latency(fd.get());
    TtyTraits traits = probe_traits(fd.get(), info);
    return std::make_unique<TtyDevice>(std::move(fd), std::move(exclusive), dcb, traits, line);
}

} // namespace
} // namespace platform::tty

namespace platform::comm {
namespace {

OpenResult open_subject(const OpenSubject& subject) {
    tty::Failure failure;
    std::unique_ptr<tty::TtyDevice> device = tty::open_tty(subject, failure);
    if (!device) {
        report_open_failure(subject, failure.reason);
        return {nullptr, failure.error};
    }
    return {std::move(device), ERROR_SUCCESS, subject};
}

DWORD error_of(ResolveFailure failure) {
    switch (failure) {
    case ResolveFailure::none:
        return ERROR_SUCCESS;
    case ResolveFailure::ports_variable:
    case ResolveFailure::folder_unreadable:
        return ERROR_PATH_NOT_FOUND;
    case ResolveFailure::console_fallback:
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_GEN_FAILURE;
}

} // namespace

OpenResult open_tty_port(int com_number) {
    ComMap map(MapEnvironment::from_process(), system_roots());
    Resolution resolution = map.resolve(com_number);
    OpenSubject subject{com_number, resolution.path, resolution.folder.has_value()};
    if (resolution.failure != ResolveFailure::none) {
        report_open_failure(subject, resolution.problem);
        return {nullptr, error_of(resolution.failure)};
    }
    return open_subject(subject);
}

OpenResult open_tty_path(const std::string& path) {
    OpenSubject subject{0, path, false};
    if (!path.starts_with('/')) {
        report_open_failure(subject, "not a device path: give the whole path, from /dev");
        return {nullptr, ERROR_INVALID_NAME};
    }
    return open_subject(subject);
}

} // namespace platform::comm
