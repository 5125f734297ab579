// The tty driver's transfers, queues, events and errors.
#include "platform/comm/tty_device.h"

#include "platform/win32/clock.h"
#include "platform/comm/errno_map.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/serial.h>
#include <poll.h>
#include <termios.h>
#include <utility>

namespace platform::tty {
namespace {

struct CounterRow {
    int serial_icounter_struct::*field;
    DWORD ce_bit;
};

constexpr std::array k_counter_rows{
    CounterRow{&serial_icounter_struct::frame, CE_FRAME},
    CounterRow{&serial_icounter_struct::parity, CE_RXPARITY},
    CounterRow{&serial_icounter_struct::overrun, CE_OVERRUN},
    CounterRow{&serial_icounter_struct::brk, CE_BREAK},
    CounterRow{&serial_icounter_struct::buf_overrun, CE_RXOVER},
};
static_assert(k_counter_rows.size() == ErrorCounts{}.values.size());

// How long after a pause that saw nothing arrive the receive count is taken as 0 unasked.
constexpr auto k_quiet_pause_stands = std::chrono::microseconds(100);

bool would_block(const sys::Result& result) {
    return result.error == EAGAIN || result.error == EWOULDBLOCK;
}

} // namespace

TtyDevice::TtyDevice(UniqueFd fd, ExclusiveMode exclusive, const DCB& dcb, const TtyTraits& traits,
                     const KernelLine& line)
    : m_fd(std::move(fd)), m_exclusive(std::move(exclusive)), m_dcb(dcb), m_traits(traits),
      m_line(line) {}

DWORD TtyDevice::fail_with(const sys::Result& result) {
    if (comm::is_device_gone(result.error))
        mark_gone();
    return m_gone ? ERROR_DEVICE_NOT_CONNECTED : comm::windows_error_from_errno(result.error);
}

void TtyDevice::mark_gone() {
    m_gone = true;
    // The descriptor goes at once: while it is held the kernel keeps the device's name, and a
    // replugged adapter would come back under another one.
    m_exclusive.reset();
    m_fd.reset();
}

DWORD TtyDevice::close() {
    m_exclusive.reset();
    m_fd.reset();
    return ERROR_SUCCESS;
}

DWORD TtyDevice::read(void* buffer, DWORD count, DWORD& done, OVERLAPPED*) {
    done = 0;
    if (count == 0)
        return ERROR_SUCCESS;
    // A pause that watched the device until a moment ago saw nothing arrive, and no hang-up:
    // there is nothing to read yet (as for the receive count).
    if (quiet_pause_just_ended())
        return ERROR_SUCCESS;
    // Raw mode with VMIN 0 and O_NONBLOCK: the read takes what has arrived and never waits,
    // whatever the time-outs say.
    m_input_announced = false;
    sys::Result got = sys::read_some(m_fd.get(), buffer, count);
    if (!got.ok())
        return would_block(got) ? ERROR_SUCCESS : fail_with(got);
    if (got.value == 0) {
        // Nothing arrived, or the other end has hung up: only poll can tell.
        sys::Result polled = sys::poll_now(m_fd.get(), POLLIN);
        if (polled.ok() && (polled.value & (POLLHUP | POLLERR)) != 0) {
            mark_gone();
            return ERROR_DEVICE_NOT_CONNECTED;
        }
    }
    done = static_cast<DWORD>(got.value);
    return ERROR_SUCCESS;
}

DWORD TtyDevice::write(const void* data, DWORD count, DWORD& done, OVERLAPPED*) {
    // Writes complete at once: the bytes the device did not take are left out of the count,
    // never pending, so the caller knows exactly what went.
    const auto* bytes = static_cast<const char*>(data);
    DWORD total = 0;
    while (total < count) {
        sys::Result put = sys::write_some(m_fd.get(), bytes + total, count - total);
        if (!put.ok()) {
            if (would_block(put)) {
                m_output_blocked = true;
                break;
            }
            DWORD error = fail_with(put);
            if (total == 0)
                return error;
            break;
        }
        total += static_cast<DWORD>(put.value);
    }
    if (total == count)
        m_output_blocked = false;
    done = total;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::overlapped_result(OVERLAPPED& overlapped, bool, DWORD& done) {
    // Every transfer has finished when its call returned, so there is nothing to wait for.
    done = static_cast<DWORD>(overlapped.InternalHigh);
    if (overlapped.Internal == comm::k_status_pending)
        overlapped.Internal = ERROR_SUCCESS;
    return static_cast<DWORD>(overlapped.Internal);
}

DWORD TtyDevice::setup(DWORD, DWORD) {
    // The kernel's tty buffers have fixed sizes; the sizes asked for are accepted and unused.
    return ERROR_SUCCESS;
}

DWORD TtyDevice::get_timeouts(COMMTIMEOUTS& timeouts) {
    timeouts = m_timeouts;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::set_timeouts(const COMMTIMEOUTS& timeouts) {
    // Kept for GetCommTimeouts; reads return at once under any time-outs.
    m_timeouts = timeouts;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::get_mask(DWORD& mask) {
    mask = m_event_mask;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::set_mask(DWORD mask) {
    m_event_mask = mask;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::wait_event(DWORD& events) {
    if (m_event_mask == 0)
        return ERROR_INVALID_PARAMETER;
    DWORD in_queue = 0;
    DWORD out_queue = 0;
    if (DWORD error = queue_counts(in_queue, out_queue); error != ERROR_SUCCESS)
        return error;
    DWORD present = (in_queue != 0 ? EV_RXCHAR : 0) | (out_queue == 0 ? EV_TXEMPTY : 0);
    events = present & m_event_mask;
    return ERROR_SUCCESS;
}

DWORD TtyDevice::queue_counts(DWORD& in_queue, DWORD& out_queue) {
    int count = 0;
    // A pause that watched the device until a moment ago and saw nothing arrive has counted
    // the input already: a byte that came since counts at the next call, after a pause that it
    // ends at once. Later than that moment the count is asked for.
    if (quiet_pause_just_ended()) {
        in_queue = 0;
    } else {
        sys::Result got = sys::io_control(m_fd.get(), FIONREAD, &count, "ioctl(FIONREAD)");
        if (!got.ok())
            return fail_with(got);
        in_queue = static_cast<DWORD>(count);
    }
    if (m_traits.is_pty) {
        out_queue = 0;
        return ERROR_SUCCESS;
    }
    sys::Result got = sys::io_control(m_fd.get(), TIOCOUTQ, &count, "ioctl(TIOCOUTQ)");
    if (!got.ok())
        return fail_with(got);
    out_queue = static_cast<DWORD>(count);
    return ERROR_SUCCESS;
}

DWORD TtyDevice::error_bits(DWORD& errors) {
    errors = 0;
    if (m_traits.error_counters == Support::absent)
        return ERROR_SUCCESS;
    serial_icounter_struct now{};
    sys::Result got = sys::io_control(m_fd.get(), TIOCGICOUNT, &now, "ioctl(TIOCGICOUNT)");
    if (!got.ok())
        return fail_with(got);
    for (std::size_t i = 0; i < k_counter_rows.size(); ++i) {
        int value = now.*k_counter_rows[i].field;
        if (value != m_traits.counts.values[i])
            errors |= k_counter_rows[i].ce_bit;
        m_traits.counts.values[i] = value;
    }
    return ERROR_SUCCESS;
}

DWORD TtyDevice::clear_error(DWORD& errors, COMSTAT& stat) {
    if (DWORD error = queue_counts(stat.cbInQue, stat.cbOutQue); error != ERROR_SUCCESS)
        return error;
    if (DWORD error = error_bits(errors); error != ERROR_SUCCESS)
        return error;
    // The only hold Linux shows is CTS low under hardware flow control; DSR and XOFF holds
    // stay inside the kernel.
    if (m_traits.modem_lines == Support::present && (m_dcb.fOutxCtsFlow != 0)) {
        int lines = 0;
        sys::Result got = sys::io_control(m_fd.get(), TIOCMGET, &lines, "ioctl(TIOCMGET)");
        if (!got.ok())
            return fail_with(got);
        stat.fCtsHold = (lines & TIOCM_CTS) == 0 ? 1 : 0;
    }
    return ERROR_SUCCESS;
}

DWORD TtyDevice::purge(DWORD flags) {
    constexpr DWORD all = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
    if ((flags & ~all) != 0)
        return ERROR_INVALID_PARAMETER;
    // Transfers never stay pending here, so the ABORT flags clear the queues like CLEAR.
    bool transmit = (flags & (PURGE_TXABORT | PURGE_TXCLEAR)) != 0;
    bool receive = (flags & (PURGE_RXABORT | PURGE_RXCLEAR)) != 0;
    if (!transmit && !receive)
        return ERROR_SUCCESS;
    int selector = transmit && receive ? TCIOFLUSH : (transmit ? TCOFLUSH : TCIFLUSH);
    if (receive)
        m_input_announced = false;
    sys::Result flushed = sys::flush(m_fd.get(), selector);
    return flushed.ok() ? ERROR_SUCCESS : fail_with(flushed);
}

DWORD TtyDevice::transmit_char(char byte) {
    // The tty has one output queue, so the byte goes after what is queued, not ahead of it.
    sys::Result put = sys::write_some(m_fd.get(), &byte, 1);
    if (put.ok())
        return put.value == 1 ? ERROR_SUCCESS : ERROR_BUSY;
    return would_block(put) ? ERROR_BUSY : fail_with(put);
}

bool TtyDevice::quiet_pause_just_ended() {
    if (m_quiet_until == std::chrono::steady_clock::time_point{})
        return false;
    bool quiet = std::chrono::steady_clock::now() < m_quiet_until;
    m_quiet_until = {};
    return quiet;
}

DWORD TtyDevice::wait_input(DWORD milliseconds) {
    m_quiet_until = {};
    Clock& clock = clock_for_timing();
    // Announced input no longer ends a pause; room for output ends one after each write the
    // device could not take whole. With nothing to watch the pause just takes its time.
    const bool want_input = !m_input_announced;
    const bool want_room = m_output_blocked;
    int watched = want_input || want_room ? m_fd.get() : -1;
    Watch watch = !want_room ? Watch::input : (want_input ? Watch::input_or_room : Watch::room);
    switch (clock.wait_for_device(watched, watch, milliseconds)) {
    case DeviceWait::input:
        m_input_announced = true;
        return ERROR_SUCCESS;
    case DeviceWait::room:
        m_output_blocked = false;
        return ERROR_SUCCESS;
    case DeviceWait::nothing_arrived:
        if (want_input)
            m_quiet_until = std::chrono::steady_clock::now() + k_quiet_pause_stands;
        return ERROR_TIMEOUT;
    case DeviceWait::time_passed:
        return ERROR_TIMEOUT;
    case DeviceWait::hang_up:
        mark_gone();
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    return ERROR_TIMEOUT;
}

} // namespace platform::tty
