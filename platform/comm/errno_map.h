// The one table from errno to the Windows error a comm call fails with.
#pragma once

#include "platform/win32/win_types.h"

namespace platform::comm {

DWORD windows_error_from_errno(int error_number);
// True for the errors that mean the device has gone away (unplugged, pty hung up).
bool is_device_gone(int error_number);

} // namespace platform::comm
