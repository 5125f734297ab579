// Telling an open's outcome once, when a call on the device settles it.
#include "platform/comm/open_outcome.h"

#include "platform/port_info/open_report.h"

namespace platform::comm {

PendingOpenOutcome::PendingOpenOutcome(std::optional<OpenSubject> subject)
    : m_pending(subject.has_value()), m_subject(std::move(subject)) {}

std::optional<OpenSubject> PendingOpenOutcome::take() {
    if (!m_pending.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    m_pending.store(false, std::memory_order_release);
    return std::exchange(m_subject, std::nullopt);
}

void PendingOpenOutcome::settle(OpenVerdict verdict, const char* call, DWORD error) {
    if (verdict == OpenVerdict::undecided)
        return;
    std::optional<OpenSubject> subject = take();
    if (!subject)
        return;
    // The hook runs unlocked, so it may call on the port itself.
    if (verdict == OpenVerdict::works)
        report_open_outcome("");
    else
        report_open_outcome(
            open_failure_line(*subject, after_open_failure_reason(call, error)).c_str());
}

void PendingOpenOutcome::settle_at_close() {
    if (take())
        report_open_outcome("");
}

} // namespace platform::comm
