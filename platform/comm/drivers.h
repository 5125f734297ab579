// How CreateFileA reaches the two drivers.
#pragma once

#include "platform/comm/device.h"
#include "platform/port_info/open_diagnostic.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::comm {

struct OpenResult {
    std::unique_ptr<Device> device;
    DWORD error = ERROR_SUCCESS;
    // The open of a device whose first calls are still to settle its outcome (open_outcome.h).
    std::optional<OpenSubject> unsettled = std::nullopt;
};

// The installed virtual device COMn, opened exclusively. A null device with ERROR_SUCCESS
// means that no virtual device has that number.
OpenResult open_virtual_port(int com_number);

// The tty that COMn resolves to through the COM map, opened exclusively and raw. A failure's
// line goes to the open-report hook at once; a device that opened comes with its subject, for
// its first calls to settle the outcome.
OpenResult open_tty_port(int com_number);

// The same for a device path given directly ("/dev/ttyUSB0", "/dev/serial/by-id/..."); only
// absolute paths are taken.
OpenResult open_tty_path(const std::string& path);

} // namespace platform::comm
