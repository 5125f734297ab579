// The process-wide table of open comm devices that HANDLE values name.
// A HANDLE encodes a slot and its generation, so a closed or made-up handle never reaches a
// device that now sits in the same slot; null and INVALID_HANDLE_VALUE are never issued.
#pragma once

#include "platform/comm/device.h"
#include "platform/comm/open_outcome.h"

#include <memory>
#include <optional>

namespace platform::comm {

// An open device and the outcome its open has still to tell.
struct OpenPort {
    OpenPort(std::unique_ptr<Device> opened, std::optional<OpenSubject> unsettled)
        : device(std::move(opened)), outcome(std::move(unsettled)) {}

    std::unique_ptr<Device> device;
    PendingOpenOutcome outcome;
};

// Takes ownership of the device, whose open `unsettled` names while its first calls have still
// to settle it; returns null when the table is full.
HANDLE add_handle(std::unique_ptr<Device> device, std::optional<OpenSubject> unsettled);
// The port the handle names, or null. The caller's reference keeps it alive across a
// CloseHandle from another thread.
std::shared_ptr<OpenPort> find_handle(HANDLE handle);
// Removes the entry and returns its port, or null for an unknown handle.
std::shared_ptr<OpenPort> remove_handle(HANDLE handle);

} // namespace platform::comm
