// A device whose open is reported only once its first calls have shown that it works: the
// first failing call (the first configuration, the first receive count) reports the failure
// line; the first good ClearCommError, or a close before it, reports success. So an open that
// fails just after the device opened still tells the user why, and the hook hears exactly one
// outcome per open.
#pragma once

#include "platform/comm/device.h"
#include "platform/comm/open_diagnostic.h"

#include <memory>

namespace platform::comm {

class OpenOutcomeDevice final : public Device {
public:
    OpenOutcomeDevice(std::unique_ptr<Device> device, OpenSubject subject);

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
    DWORD set_break(BreakCall call) override;
    DWORD modem_status(DWORD& status) override;
    DWORD wait_input(DWORD milliseconds) override;

private:
    // Reports the outcome when `error` settles it; returns `error`.
    DWORD note(const char* call, DWORD error);
    void settle(const std::string& line);

    std::unique_ptr<Device> m_device;
    OpenSubject m_subject;
    bool m_settled = false;
};

} // namespace platform::comm
