// The outcome of a device's open, settled by its first calls: the first failing call reports
// the failure line; the first good ClearCommError, or a close before it, reports success. So an
// open that fails just after the device opened still tells the user why, and the hook hears
// exactly one outcome per open.
#pragma once

#include "platform/port_info/open_diagnostic.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::comm {

// What one call's result says about an open that is not settled yet.
enum class OpenVerdict { undecided, works, fails };

class PendingOpenOutcome {
public:
    // Nothing left to report (a virtual device, whose open reports nothing).
    PendingOpenOutcome() = default;
    explicit PendingOpenOutcome(std::optional<OpenSubject> subject);

    // Reports the outcome once a verdict settles it; a failure's line names `call` and `error`.
    void settle(OpenVerdict verdict, const char* call, DWORD error);
    // A close before any call settled the open: it succeeded.
    void settle_at_close();

private:
    // The open's subject when its outcome is still to be told; nothing from then on.
    std::optional<OpenSubject> take();

    // False once settled, so the calls after that take no lock.
    std::atomic<bool> m_pending{false};
    std::mutex m_mutex;
    std::optional<OpenSubject> m_subject;
};

} // namespace platform::comm
