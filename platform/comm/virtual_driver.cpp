// The driver of virtual devices: every Win32 call is logged, may be made to fail, and acts
// on the device's state at once.
#include "platform/win32/clock.h"
#include "platform/comm/dcb_rules.h"
#include "platform/comm/drivers.h"
#include "platform/comm/virtual_device_state.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace platform::comm {

namespace {

// Maps COM numbers to installed devices; this mutex guards only the map, while each device's own
// State mutex guards what its calls change.
struct Registry {
    std::mutex mutex;
    std::map<int, std::shared_ptr<VirtualDevice>> ports;
};

// A function-local static, so the registry is built on first use by whichever of open, install or
// remove runs first.
Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

// One open handle on a virtual device: each method locks the device's State mutex, logs the call
// through begin() or enter(), and returns a Win32 error code that the API layer turns into a BOOL
// and a last error.
class VirtualDriver final : public Device {
public:
    // m_device is declared before m_state, so the shared_ptr is set first and the reference binds
    // to a State it keeps alive; removing the port from the registry leaves an open handle
    // working.
    explicit VirtualDriver(std::shared_ptr<VirtualDevice> device)
        : m_device(std::move(device)), m_state(*m_device->m_state) {}

    // Opens the device exclusively; ERROR_ACCESS_DENIED when a handle already has it.
    static OpenResult open(const std::shared_ptr<VirtualDevice>& device) {
        VirtualDevice::State& state = *device->m_state;
        std::lock_guard lock(state.mutex);
        // The open goes through enter() rather than begin(): a CreateFileA failure set with fail()
        // is consumed before the unplugged and already-open checks, and an unplugged device
        // answers ERROR_FILE_NOT_FOUND, not ERROR_DEVICE_NOT_CONNECTED.
        DWORD error = enter(state, "CreateFileA", {});
        if (error == ERROR_SUCCESS && state.unplugged)
            error = ERROR_FILE_NOT_FOUND;
        if (error == ERROR_SUCCESS && state.open)
            error = ERROR_ACCESS_DENIED;
        if (error != ERROR_SUCCESS)
            return {nullptr, error};
        // Stays set until close(), so a second CreateFileA meanwhile gets ERROR_ACCESS_DENIED.
        state.open = true;
        return {std::make_unique<VirtualDriver>(device), ERROR_SUCCESS};
    }

    // An unplugged virtual device refuses each call itself, after logging it (begin()).
    bool gone() const override { return false; }

    DWORD close() override {
        std::lock_guard lock(m_state.mutex);
        // Skips begin(), so neither unplug() nor a failure set for CloseHandle keeps the handle
        // from being released; it always succeeds.
        log(m_state, "CloseHandle", {});
        m_state.open = false;
        return ERROR_SUCCESS;
    }

    DWORD read(void* buffer, DWORD count, DWORD& done, OVERLAPPED*) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("ReadFile", {count}); error != ERROR_SUCCESS)
            return error;
        // Never waits: with "abcde" received and count 3, done is 3 and "de" stays for the next
        // read; with nothing received done is 0 and the call still succeeds.
        done = static_cast<DWORD>(std::min<std::size_t>(count, m_state.receive.size()));
        if (done != 0)
            std::memcpy(buffer, m_state.receive.data(), done);
        m_state.receive.erase(0, done);
        return ERROR_SUCCESS;
    }

    DWORD write(const void* data, DWORD count, DWORD& done, OVERLAPPED*) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("WriteFile", {count}); error != ERROR_SUCCESS)
            return error;
        // Like a tty, the device takes what fits beside the bytes still queued (once SetupComm
        // gave the queue a size) and leaves the rest out of the count.
        if (m_state.out_size != 0) {
            // Example: out_size 10, out_queue 7 and count 5 give room 3, so three bytes are
            // captured and done is 3; a queue already at or over its size gives room 0.
            DWORD room =
                m_state.out_queue >= m_state.out_size ? 0 : m_state.out_size - m_state.out_queue;
            count = std::min(count, room);
        }
        m_state.sent.append(static_cast<const char*>(data), count);
        // Without hold_written, out_queue stays as set_out_queue() left it, so EV_TXEMPTY and
        // cbOutQue follow the test alone.
        if (m_state.hold_written)
            m_state.out_queue += count;
        done = count;
        // done is set and the bytes captured before any pending result, so GetOverlappedResult
        // only reports them; Pending::next falls back to off after one write, any other pending
        // value keeps every write pending.
        if (m_state.pending == VirtualDevice::State::Pending::off)
            return ERROR_SUCCESS;
        if (m_state.pending == VirtualDevice::State::Pending::next)
            m_state.pending = VirtualDevice::State::Pending::off;
        return ERROR_IO_PENDING;
    }

    DWORD overlapped_result(OVERLAPPED& overlapped, bool wait, DWORD& done) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("GetOverlappedResult", {wait ? 1 : 0}); error != ERROR_SUCCESS)
            return error;
        // A pending transfer has handed over its bytes already; asking completes it.
        if (overlapped.Internal == k_status_pending)
            overlapped.Internal = ERROR_SUCCESS;
        // The count comes from InternalHigh, and the result returned is Internal, turned from
        // k_status_pending to ERROR_SUCCESS when still marked pending.
        done = static_cast<DWORD>(overlapped.InternalHigh);
        return static_cast<DWORD>(overlapped.Internal);
    }

    DWORD setup(DWORD in_queue, DWORD out_queue) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("SetupComm", {in_queue, out_queue}); error != ERROR_SUCCESS)
            return error;
        // in_size is only reported back through in_queue_size(); out_size also caps each later
        // WriteFile, and 0 turns the cap off.
        m_state.in_size = in_queue;
        m_state.out_size = out_queue;
        return ERROR_SUCCESS;
    }

    DWORD get_state(DCB& dcb) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("GetCommState", {}); error != ERROR_SUCCESS)
            return error;
        dcb = m_state.dcb;
        return ERROR_SUCCESS;
    }

    DWORD set_state(const DCB& dcb) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("SetCommState", {}); error != ERROR_SUCCESS)
            return error;
        // Recorded before check_dcb, so applied_dcbs() holds refused DCBs too, while dcb() keeps
        // the last one accepted.
        m_state.applied.push_back(dcb);
        if (DWORD error = check_dcb(dcb); error != ERROR_SUCCESS)
            return error;
        m_state.dcb = dcb;
        // As on a real port, the control modes set the output levels.
        if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE)
            m_state.dtr = dcb.fDtrControl == DTR_CONTROL_ENABLE;
        // Only enable and disable set RTS; handshake and toggle keep the level that
        // EscapeCommFunction or an earlier DCB left, and DTR likewise keeps its level under
        // handshake.
        if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE)
            m_state.rts = dcb.fRtsControl == RTS_CONTROL_ENABLE;
        return ERROR_SUCCESS;
    }

    DWORD get_timeouts(COMMTIMEOUTS& timeouts) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("GetCommTimeouts", {}); error != ERROR_SUCCESS)
            return error;
        timeouts = m_state.timeouts;
        return ERROR_SUCCESS;
    }

    DWORD set_timeouts(const COMMTIMEOUTS& t) override {
        std::lock_guard lock(m_state.mutex);
        // The five time-out fields are logged in COMMTIMEOUTS order; nothing is validated, so any
        // values are stored.
        DWORD error =
            begin("SetCommTimeouts",
                  {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                   t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant});
        if (error != ERROR_SUCCESS)
            return error;
        m_state.timeouts = t;
        return ERROR_SUCCESS;
    }

    DWORD get_mask(DWORD& mask) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("GetCommMask", {}); error != ERROR_SUCCESS)
            return error;
        mask = m_state.event_mask;
        return ERROR_SUCCESS;
    }

    DWORD set_mask(DWORD mask) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("SetCommMask", {mask}); error != ERROR_SUCCESS)
            return error;
        m_state.event_mask = mask;
        return ERROR_SUCCESS;
    }

    DWORD wait_event(DWORD& events) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("WaitCommEvent", {}); error != ERROR_SUCCESS)
            return error;
        // A zero mask is refused only after the call has been logged and any set failure consumed.
        if (m_state.event_mask == 0)
            return ERROR_INVALID_PARAMETER;
        // Returns at once rather than waiting: e.g. mask EV_RXCHAR | EV_TXEMPTY with bytes
        // received and out_queue 3 gives EV_RXCHAR alone, and nothing present gives 0 with
        // success.
        DWORD present = 0;
        if (!m_state.receive.empty())
            present |= EV_RXCHAR;
        if (m_state.out_queue == 0)
            present |= EV_TXEMPTY;
        if (m_state.errors != 0)
            present |= EV_ERR;
        events = present & m_state.event_mask;
        return ERROR_SUCCESS;
    }

    DWORD clear_error(DWORD& errors, COMSTAT& stat) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("ClearCommError", {}); error != ERROR_SUCCESS)
            return error;
        // The CE_* bits are handed over once and cleared, so raise_errors() shows in a single
        // ClearCommError; holds and queue counts are reported unchanged.
        errors = std::exchange(m_state.errors, 0);
        stat.fCtsHold = m_state.cts_hold ? 1 : 0;
        stat.fDsrHold = m_state.dsr_hold ? 1 : 0;
        stat.fXoffHold = m_state.xoff_hold ? 1 : 0;
        stat.fXoffSent = m_state.xoff_sent ? 1 : 0;
        stat.cbInQue = static_cast<DWORD>(m_state.receive.size());
        stat.cbOutQue = m_state.out_queue;
        return ERROR_SUCCESS;
    }

    DWORD purge(DWORD flags) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("PurgeComm", {flags}); error != ERROR_SUCCESS)
            return error;
        constexpr DWORD all = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
        // Any bit outside the four PURGE_* flags refuses the whole call; TXABORT and RXABORT are
        // accepted but change no state here.
        if ((flags & ~all) != 0)
            return ERROR_INVALID_PARAMETER;
        if ((flags & PURGE_TXCLEAR) != 0)
            m_state.out_queue = 0;
        if ((flags & PURGE_RXCLEAR) != 0)
            m_state.receive.clear();
        return ERROR_SUCCESS;
    }

    DWORD transmit_char(char byte) override {
        std::lock_guard lock(m_state.mutex);
        // Cast to unsigned char so a byte above 0x7F is logged as 128 to 255 rather than a
        // negative number.
        auto value = static_cast<unsigned char>(byte);
        if (DWORD error = begin("TransmitCommChar", {value}); error != ERROR_SUCCESS)
            return error;
        // Captured like written data but outside hold_written and the SetupComm cap, so out_queue
        // is unchanged.
        m_state.sent.push_back(byte);
        return ERROR_SUCCESS;
    }

    DWORD escape(DWORD function) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("EscapeCommFunction", {function}); error != ERROR_SUCCESS)
            return error;
        // These share the dtr, rts and break_on levels with SetCommState and set_break, so
        // whichever call ran last decides them; SETXOFF and SETXON drive the xoff_hold bit that
        // ClearCommError reports.
        switch (function) {
        case SETXOFF:
            m_state.xoff_hold = true;
            return ERROR_SUCCESS;
        case SETXON:
            m_state.xoff_hold = false;
            return ERROR_SUCCESS;
        case SETRTS:
            m_state.rts = true;
            return ERROR_SUCCESS;
        case CLRRTS:
            m_state.rts = false;
            return ERROR_SUCCESS;
        case SETDTR:
            m_state.dtr = true;
            return ERROR_SUCCESS;
        case CLRDTR:
            m_state.dtr = false;
            return ERROR_SUCCESS;
        case SETBREAK:
            m_state.break_on = true;
            return ERROR_SUCCESS;
        case CLRBREAK:
            m_state.break_on = false;
            return ERROR_SUCCESS;
        default:
            return ERROR_INVALID_PARAMETER;
        }
    }

    DWORD set_break(BreakCall call) override {
        std::lock_guard lock(m_state.mutex);
        // One method serves both calls; the logged name follows BreakCall.
        bool on = call == BreakCall::set;
        if (DWORD error = begin(on ? "SetCommBreak" : "ClearCommBreak", {}); error != ERROR_SUCCESS)
            return error;
        m_state.break_on = on;
        return ERROR_SUCCESS;
    }

    DWORD modem_status(DWORD& status) override {
        std::lock_guard lock(m_state.mutex);
        if (DWORD error = begin("GetCommModemStatus", {}); error != ERROR_SUCCESS)
            return error;
        status = m_state.modem;
        return ERROR_SUCCESS;
    }

    DWORD wait_input(DWORD milliseconds) override {
        DWORD error = ERROR_SUCCESS;
        std::size_t received_before = 0;
        {
            std::lock_guard lock(m_state.mutex);
            error = begin("WaitCommInput", {milliseconds});
            // The count before the pause is the baseline: only bytes beyond it end the loop early.
            received_before = m_state.receive.size();
        }
        // The device has no descriptor: the pause is the clock's, a millisecond at a time with
        // the device unlocked, so that a test clock can deliver bytes while it passes; bytes
        // that arrive end it, as input ends a pause on a tty.
        Clock& clock = clock_for_timing();
        // A refused call still takes its full time before returning its error, so a caller polling
        // a failing device does not spin; a zero wait makes one clock call of 0 and skips the
        // loop.
        if (error != ERROR_SUCCESS || milliseconds == 0) {
            clock.wait_for_device(-1, Watch::input, milliseconds);
            if (error != ERROR_SUCCESS)
                return error;
        }
        // Each step releases the lock while the clock passes a millisecond, then checks unplug
        // before new bytes.
        for (DWORD passed = 0; passed < milliseconds; ++passed) {
            clock.wait_for_device(-1, Watch::input, 1);
            std::lock_guard lock(m_state.mutex);
            if (m_state.unplugged)
                return ERROR_DEVICE_NOT_CONNECTED;
            if (m_state.receive.size() > received_before)
                return ERROR_SUCCESS;
        }
        // Bytes already waiting before the pause count here: 5 bytes queued and 100 ms with
        // nothing new waits all 100 ms, then returns ERROR_SUCCESS; an empty queue gives
        // ERROR_TIMEOUT.
        std::lock_guard lock(m_state.mutex);
        return m_state.receive.empty() ? ERROR_TIMEOUT : ERROR_SUCCESS;
    }

private:
    static void log(VirtualDevice::State& state, std::string_view name,
                    std::initializer_list<std::int64_t> args) {
        // The argument list is copied into the record's own vector, so callers can pass temporary
        // braced lists.
        state.calls.push_back(CallRecord{std::string(name), std::vector<std::int64_t>(args)});
    }

    // Logs the call and returns the failure set up for it, ERROR_SUCCESS when none.
    static DWORD enter(VirtualDevice::State& state, std::string_view name,
                       std::initializer_list<std::int64_t> args) {
        log(state, name, args);
        auto found = state.failures.find(name);
        if (found == state.failures.end())
            return ERROR_SUCCESS;
        // Set successes are counted down first; then remaining 0 fails every call and is never
        // erased, 1 fails once more and erases the entry, and above 1 counts down. Example: skip
        // 1, remaining 2: call one succeeds, calls two and three fail, call four succeeds.
        if (found->second.skip > 0) {
            --found->second.skip;
            return ERROR_SUCCESS;
        }
        DWORD error = found->second.error;
        if (found->second.remaining == 1)
            state.failures.erase(found);
        else if (found->second.remaining > 1)
            --found->second.remaining;
        return error;
    }

    // A call on an open handle: an unplugged device refuses everything.
    DWORD begin(std::string_view name, std::initializer_list<std::int64_t> args) {
        // Checked before enter(), so set failures are not consumed while the device is unplugged,
        // though each call is still logged.
        if (m_state.unplugged) {
            log(m_state, name, args);
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        return enter(m_state, name, args);
    }

    std::shared_ptr<VirtualDevice> m_device;
    VirtualDevice::State& m_state;
};

OpenResult open_virtual_port(int com_number) {
    std::shared_ptr<VirtualDevice> device;
    {
        // The shared_ptr is copied under the registry lock, and the lock released before opening,
        // so the registry's mutex is never held while the device's is taken.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.ports.find(com_number);
        // No device under that number gives an empty result with no device.
        if (found == r.ports.end())
            return {};
        device = found->second;
    }
    return VirtualDriver::open(device);
}

std::shared_ptr<VirtualDevice> install_virtual_port(int com_number) {
    auto device = std::make_shared<VirtualDevice>();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Replaces any earlier device; handles already open on it keep it alive through their own
    // shared_ptr, while new opens reach the fresh one.
    r.ports.insert_or_assign(com_number, device);
    return device;
}

void remove_virtual_port(int com_number) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Drops only the registry's reference; open handles keep working, but later CreateFileA calls
    // on that number find no virtual device.
    r.ports.erase(com_number);
}

void remove_all_virtual_ports() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.ports.clear();
}

} // namespace platform::comm
