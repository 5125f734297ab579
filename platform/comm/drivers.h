// How CreateFileA reaches the two drivers.
#pragma once

#include "platform/comm/device.h"

#include <memory>
#include <string>

namespace platform::comm {

struct OpenResult {
    std::unique_ptr<Device> device;
    DWORD error = ERROR_SUCCESS;
};

// The installed virtual device COMn, opened exclusively. A null device with ERROR_SUCCESS
// means that no virtual device has that number.
OpenResult open_virtual_port(int com_number);

// The tty that COMn resolves to through the COM map, opened exclusively and raw. The outcome
// goes to the open-report hook: a failure's line at once, success once the device has
// answered its first calls (open_outcome_device.h).
OpenResult open_tty_port(int com_number);

// The same for a device path given directly ("/dev/ttyUSB0", "/dev/serial/by-id/..."); only
// absolute paths are taken.
OpenResult open_tty_path(const std::string& path);

} // namespace platform::comm
