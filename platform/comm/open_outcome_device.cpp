// Forwarding calls to the opened device until its open outcome is settled.
#include "platform/comm/open_outcome_device.h"

#include "platform/comm/dcb_rules.h"
#include "platform/comm/open_report.h"

namespace platform::comm {

OpenOutcomeDevice::OpenOutcomeDevice(std::unique_ptr<Device> device, OpenSubject subject)
    : m_device(std::move(device)), m_subject(std::move(subject)) {}

// The flag is set before the hook runs, so nothing later reports a second outcome; an empty line
// means success.
void OpenOutcomeDevice::settle(const std::string& line) {
    m_settled = true;
    report_open_outcome(line.c_str());
}

// Hands back the inner call's error unchanged. The first error that is not success, pending I/O or
// a bad argument reports the failure, naming that call.
DWORD OpenOutcomeDevice::note(const char* call, DWORD error) {
    // A caller's bad argument says nothing about the device.
    if (m_settled || error == ERROR_SUCCESS || error == ERROR_IO_PENDING ||
        error == ERROR_INVALID_PARAMETER)
        return error;
    settle(open_failure_line(m_subject, after_open_failure_reason(call, error)));
    return error;
}

// A close with nothing settled yet counts as a success, and it is reported even when the inner
// close then fails.
DWORD OpenOutcomeDevice::close() {
    if (!m_settled)
        settle("");
    return m_device->close();
}

DWORD OpenOutcomeDevice::read(void* buffer, DWORD count, DWORD& done, OVERLAPPED* overlapped) {
    return note("ReadFile", m_device->read(buffer, count, done, overlapped));
}

DWORD OpenOutcomeDevice::write(const void* data, DWORD count, DWORD& done, OVERLAPPED* overlapped) {
    return note("WriteFile", m_device->write(data, count, done, overlapped));
}

DWORD OpenOutcomeDevice::overlapped_result(OVERLAPPED& overlapped, bool wait, DWORD& done) {
    return note("GetOverlappedResult", m_device->overlapped_result(overlapped, wait, done));
}

DWORD OpenOutcomeDevice::setup(DWORD in_queue, DWORD out_queue) {
    return note("SetupComm", m_device->setup(in_queue, out_queue));
}

DWORD OpenOutcomeDevice::get_state(DCB& dcb) {
    return note("GetCommState", m_device->get_state(dcb));
}

DWORD OpenOutcomeDevice::set_state(const DCB& dcb) {
    // Plain ERROR_INVALID_PARAMETER is ignored by note, so this checks it here. If check_dcb
    // rejects the DCB, the caller's DCB was wrong and the open stays unsettled.
    DWORD error = m_device->set_state(dcb);
    // A DCB that passes the checks and is still refused is the device's refusal.
    if (error == ERROR_INVALID_PARAMETER && !m_settled && check_dcb(dcb) == ERROR_SUCCESS) {
        settle(open_failure_line(m_subject, after_open_failure_reason("SetCommState", error)));
        return error;
    }
    return note("SetCommState", error);
}

DWORD OpenOutcomeDevice::get_timeouts(COMMTIMEOUTS& timeouts) {
    return note("GetCommTimeouts", m_device->get_timeouts(timeouts));
}

DWORD OpenOutcomeDevice::set_timeouts(const COMMTIMEOUTS& timeouts) {
    return note("SetCommTimeouts", m_device->set_timeouts(timeouts));
}

DWORD OpenOutcomeDevice::get_mask(DWORD& mask) {
    return note("GetCommMask", m_device->get_mask(mask));
}

DWORD OpenOutcomeDevice::set_mask(DWORD mask) {
    return note("SetCommMask", m_device->set_mask(mask));
}

DWORD OpenOutcomeDevice::wait_event(DWORD& events) {
    return note("WaitCommEvent", m_device->wait_event(events));
}

DWORD OpenOutcomeDevice::clear_error(DWORD& errors, COMSTAT& stat) {
    // note runs first, so a failing ClearCommError settles as a failure and the success branch
    // below finds it settled.
    DWORD error = note("ClearCommError", m_device->clear_error(errors, stat));
    // The first receive count that works settles the open as a success.
    if (!m_settled && error == ERROR_SUCCESS)
        settle("");
    return error;
}

DWORD OpenOutcomeDevice::purge(DWORD flags) {
    return note("PurgeComm", m_device->purge(flags));
}

DWORD OpenOutcomeDevice::transmit_char(char byte) {
    return note("TransmitCommChar", m_device->transmit_char(byte));
}

DWORD OpenOutcomeDevice::escape(DWORD function) {
    return note("EscapeCommFunction", m_device->escape(function));
}

// Both break calls share one method; only the name in a failure line differs.
DWORD OpenOutcomeDevice::set_break(BreakCall call) {
    return note(call == BreakCall::set ? "SetCommBreak" : "ClearCommBreak",
                m_device->set_break(call));
}

DWORD OpenOutcomeDevice::modem_status(DWORD& status) {
    return note("GetCommModemStatus", m_device->modem_status(status));
}

DWORD OpenOutcomeDevice::wait_input(DWORD milliseconds) {
    // A pause that ends with its time is no failure.
    DWORD error = m_device->wait_input(milliseconds);
    // Any other error of the pause goes through note like the rest.
    return error == ERROR_TIMEOUT ? error : note("WaitCommInput", error);
}

} // namespace platform::comm
