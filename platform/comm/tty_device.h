// The tty driver: a serial device or a pty behind a comm HANDLE.
// Reads and writes never wait; what the device does not take is a smaller write count.
// Modem lines and error counters that the device lacks (a pty) read as none.
// A device found gone (EIO, POLLHUP) is released at once; the handle stays valid and every
// later call fails with ERROR_DEVICE_NOT_CONNECTED.
// A pty is known by its device number: it has no modem lines, no error counters, no
// low-latency mode and no output count (TIOCOUTQ is always 0 there), so none is asked for.
#pragma once

#include "platform/comm/device.h"
#include "platform/comm/line_rate_rules.h"
#include "platform/comm/termios2_speed.h"
#include "platform/comm/unique_fd.h"

#include <array>
#include <chrono>

namespace platform::tty {

// The receive-error counters of TIOCGICOUNT the driver turns into CE_* bits.
struct ErrorCounts {
    std::array<int, 5> values{};
};

enum class Support { present, absent };

// What opening learnt about the device; the driver does not ask again.
struct TtyTraits {
    bool is_pty = false;
    Support modem_lines = Support::absent;
    Support error_counters = Support::absent;
    ErrorCounts counts;
    // How the hardware runs a rate the driver reports (line_rate_rules.h).
    LineClock line_clock;
};

class TtyDevice final : public comm::Device {
public:
    // Takes the open, locked, exclusive, raw descriptor, the DCB that describes it and the line
    // record the kernel holds for it.
    TtyDevice(UniqueFd fd, ExclusiveMode exclusive, const DCB& dcb, const TtyTraits& traits,
              const KernelLine& line);

    bool gone() const override { return m_gone; }
    DWORD close() override;
    DWORD read(void* buffer, DWORD count, DWORD& done, OVERLAPPED* overlapped) override;
    DWORD write(const void* data, DWORD count, DWORD& done, OVERLAPPED* overlapped) override;
    DWORD overlapped_result(OVERLAPPED& overlapped, bool wait, DWORD& done) override;
    DWORD setup(DWORD in_queue, DWORD out_queue) override;
    DWORD get_state(DCB& dcb) override;
    DWORD set_state(const DCB& dcb) override;
    DWORD get_timeouts(COMMTIMEOUTS& timeouts) override;
    DWORD set_timeouts(const COMMTIMEOUTS& timeouts) override;
    DWORD get_mask(DWORD& mask) override;
    DWORD set_mask(DWORD mask) override;
    DWORD wait_event(DWORD& events) override;
    DWORD clear_error(DWORD& errors, COMSTAT& stat) override;
    DWORD purge(DWORD flags) override;
    DWORD transmit_char(char byte) override;
    DWORD escape(DWORD function) override;
    DWORD set_break(comm::BreakCall call) override;
    DWORD modem_status(DWORD& status) override;
    DWORD wait_input(DWORD milliseconds) override;

private:
    // The Windows error for a failed call; EIO and its kin mark the device gone for good.
    DWORD fail_with(const sys::Result& result);
    // From now on every call fails with ERROR_DEVICE_NOT_CONNECTED; the descriptor, its lock
    // and its exclusive mode are released here, not when the handle closes.
    void mark_gone();
    DWORD queue_counts(DWORD& in_queue, DWORD& out_queue);
    // True, once, when a receive count or a read comes just after a pause that saw nothing
    // arrive.
    bool quiet_pause_just_ended();
    DWORD error_bits(DWORD& errors);
    DWORD set_modem_bits(int bits, bool on);
    DWORD apply_control_lines(const DCB& dcb);
    // Writes `wanted` and reads it back into m_line; puts m_line back when the driver did not
    // keep the format or runs a speed too far from `rate`.
    DWORD write_and_check(const KernelLine& wanted, DWORD rate);

    UniqueFd m_fd;
    ExclusiveMode m_exclusive;
    DCB m_dcb;
    TtyTraits m_traits;
    // The line record as the driver last read it back. Nobody else sets the line of a device
    // held exclusively, so SetCommState compares with it instead of asking the kernel again.
    KernelLine m_line;
    bool m_line_known = true;
    COMMTIMEOUTS m_timeouts{};
    DWORD m_event_mask = 0;
    bool m_gone = false;
    // A pause ended for input and nothing has been read since: that input cannot end the next
    // pause, or a caller that pauses without reading would spin.
    bool m_input_announced = false;
    // The last pause watched the device and nothing arrived: a receive count asked before this
    // moment is 0 without asking the kernel (once). The epoch when there is none.
    std::chrono::steady_clock::time_point m_quiet_until{};
    // A write stopped because the device took no more: the next pause also ends when it can.
    bool m_output_blocked = false;
};

} // namespace platform::tty
