// The tty driver's line settings and line controls: DCB, DTR/RTS, break, modem inputs.
#include "platform/comm/tty_device.h"

#include "platform/comm/dcb_rules.h"
#include "platform/comm/dcb_termios.h"
#include "platform/comm/errno_map.h"
#include "platform/comm/line_rate_rules.h"
#include "platform/comm/termios2_speed.h"
#include "platform/comm/tty_kernel_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <termios.h>

namespace platform::tty {
namespace {

struct ModemRow {
    int line;
    DWORD ms_bit;
};

constexpr std::array k_modem_rows{
    ModemRow{TIOCM_CTS, MS_CTS_ON},
    ModemRow{TIOCM_DSR, MS_DSR_ON},
    ModemRow{TIOCM_RNG, MS_RING_ON},
    ModemRow{TIOCM_CAR, MS_RLSD_ON},
};

// A UART line works within a few percent of its nominal rate; a driver that settled further
// from the rate asked for runs another speed.
constexpr unsigned k_rate_tolerance_percent = 3;

bool rate_close(unsigned actual, DWORD wanted) {
    std::uint64_t difference = actual > wanted ? actual - wanted : wanted - actual;
    return difference * 100 <= std::uint64_t(wanted) * k_rate_tolerance_percent;
}

// The driver kept the format, and the rates it settled on, as the hardware runs them, are
// within the tolerance: a driver that reads back the rate asked for while its divisor runs
// another (the 8250 by its base clock, ch341 by its prescaler) refuses it all the same.
bool driver_kept(const KernelLine& wanted, const KernelLine& now, DWORD rate,
                 const LineClock& clock) {
    return (now.control_flags & k_format_bits) == (wanted.control_flags & k_format_bits) &&
           rate_close(hardware_rate(clock, now.output_rate), rate) &&
           rate_close(hardware_rate(clock, now.input_rate), rate);
}

} // namespace

DWORD TtyDevice::get_state(DCB& dcb) {
    dcb = m_dcb;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::set_state(const DCB& dcb) {
    if (DWORD error = comm::check_dcb(dcb); error != ERROR_SUCCESS)
        return error;
    // The record the line holds is the one the driver last read back; only when a failed
    // write could not be undone is it read again.
    if (!m_line_known) {
        if (sys::Result got = read_line(m_fd.get(), m_line); !got.ok())
            return fail_with(got);
        m_line_known = true;
    }
    KernelLine wanted = line_for(m_line, dcb, m_traits.is_pty);
    // A record that changes nothing on the line costs no system call.
    if (wanted != m_line) {
        if (DWORD error = write_and_check(wanted, dcb.BaudRate); error != ERROR_SUCCESS)
            return error;
    }
    m_dcb = dcb;
    return apply_control_lines(dcb);
}

DWORD TtyDevice::write_and_check(const KernelLine& wanted, DWORD rate) {
    // Read back what the driver settled on: a driver that dropped part of the format, or runs
    // another speed than the one asked for, has refused the record.
    sys::Result done = write_line(m_fd.get(), wanted);
    KernelLine now;
    if (done.ok())
        done = read_line(m_fd.get(), now);
    if (done.ok() && driver_kept(wanted, now, rate, m_traits.line_clock)) {
        m_line = now;
        return ERROR_SUCCESS;
    }
    if (!done.ok() && comm::is_device_gone(done.error))
        return fail_with(done);
    // The earlier record goes back; if even that fails, the next call reads the line first.
    m_line_known = write_line(m_fd.get(), m_line).ok();
    if (!done.ok() && done.error != EINVAL)
        return fail_with(done);
    return ERROR_INVALID_PARAMETER;
}

DWORD TtyDevice::apply_control_lines(const DCB& dcb) {
    // DTR handshake has no Linux counterpart and RTS toggle no termios one: both leave the line
    // as it is. RTS handshake is CRTSCTS, which drives RTS itself.
    if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE) {
        if (DWORD error = set_modem_bits(TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
            error != ERROR_SUCCESS)
            return error;
    }
    if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE)
        return set_modem_bits(TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
    return ERROR_SUCCESS;
}

DWORD TtyDevice::set_modem_bits(int bits, bool on) {
    // A device without modem lines has nothing to drive; that is not a failure.
    if (m_traits.modem_lines == Support::absent)
        return ERROR_SUCCESS;
    sys::Result done = on ? sys::io_control(m_fd.get(), TIOCMBIS, &bits, "ioctl(TIOCMBIS)")
                          : sys::io_control(m_fd.get(), TIOCMBIC, &bits, "ioctl(TIOCMBIC)");
    return done.ok() ? ERROR_SUCCESS : fail_with(done);
}

DWORD TtyDevice::escape(DWORD function) {
    switch (function) {
    case SETDTR:
        return set_modem_bits(TIOCM_DTR, true);
    case CLRDTR:
        return set_modem_bits(TIOCM_DTR, false);
    case SETRTS:
        return set_modem_bits(TIOCM_RTS, true);
    case CLRRTS:
        return set_modem_bits(TIOCM_RTS, false);
    case SETBREAK:
        return set_break(comm::BreakCall::set);
    case CLRBREAK:
        return set_break(comm::BreakCall::clear);
    case SETXOFF:
    case SETXON: {
        sys::Result done = sys::flow(m_fd.get(), function == SETXOFF ? TCOOFF : TCOON);
        return done.ok() ? ERROR_SUCCESS : fail_with(done);
    }
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

DWORD TtyDevice::set_break(comm::BreakCall call) {
    sys::Result done = call == comm::BreakCall::set
                           ? sys::io_control(m_fd.get(), TIOCSBRK, nullptr, "ioctl(TIOCSBRK)")
                           : sys::io_control(m_fd.get(), TIOCCBRK, nullptr, "ioctl(TIOCCBRK)");
    return done.ok() ? ERROR_SUCCESS : fail_with(done);
}

DWORD TtyDevice::modem_status(DWORD& status) {
    status = 0;
    if (m_traits.modem_lines == Support::absent)
        return ERROR_SUCCESS;
    int lines = 0;
    sys::Result got = sys::io_control(m_fd.get(), TIOCMGET, &lines, "ioctl(TIOCMGET)");
    if (!got.ok())
        return fail_with(got);
    for (const ModemRow& row : k_modem_rows) {
        if ((lines & row.line) != 0)
            status |= row.ms_bit;
    }
    return ERROR_SUCCESS;
}

} // namespace platform::tty
