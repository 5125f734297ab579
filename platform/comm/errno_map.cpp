// errno -> Windows error, as one row table.
#include "platform/comm/errno_map.h"

#include "platform/win32/win_errors.h"

#include <array>
#include <cerrno>

namespace platform::comm {
namespace {

struct ErrnoRow {
    int error_number;
    DWORD windows_error;
    bool device_gone;
};

// ENOTTY appears when an ioctl does not apply to the device (a pty has no modem lines);
// the tty driver turns that into "none" before this table is reached.
constexpr std::array k_errno_rows{
    ErrnoRow{ENOENT, ERROR_FILE_NOT_FOUND, false},
    ErrnoRow{ENODEV, ERROR_FILE_NOT_FOUND, false},
    ErrnoRow{ENXIO, ERROR_FILE_NOT_FOUND, false},
    ErrnoRow{ENOTDIR, ERROR_PATH_NOT_FOUND, false},
    ErrnoRow{EACCES, ERROR_ACCESS_DENIED, false},
    ErrnoRow{EPERM, ERROR_ACCESS_DENIED, false},
    ErrnoRow{EBUSY, ERROR_ACCESS_DENIED, false},
    ErrnoRow{EWOULDBLOCK, ERROR_ACCESS_DENIED, false},
    ErrnoRow{ENOTTY, ERROR_INVALID_FUNCTION, false},
    ErrnoRow{EINVAL, ERROR_INVALID_PARAMETER, false},
    ErrnoRow{EIO, ERROR_DEVICE_NOT_CONNECTED, true},
    ErrnoRow{EMFILE, ERROR_TOO_MANY_OPEN_FILES, false},
    ErrnoRow{ENFILE, ERROR_TOO_MANY_OPEN_FILES, false},
    ErrnoRow{ENOMEM, ERROR_NOT_ENOUGH_MEMORY, false},
    ErrnoRow{ELOOP, ERROR_INVALID_NAME, false},
    ErrnoRow{ENAMETOOLONG, ERROR_INVALID_NAME, false},
};

const ErrnoRow* find_row(int error_number) {
    for (const ErrnoRow& row : k_errno_rows) {
        if (row.error_number == error_number)
            return &row;
    }
    return nullptr;
}

} // namespace

DWORD windows_error_from_errno(int error_number) {
    const ErrnoRow* row = find_row(error_number);
    return row != nullptr ? row->windows_error : ERROR_GEN_FAILURE;
}

bool is_device_gone(int error_number) {
    // ENODEV and ENXIO on an open descriptor mean the same as EIO: the hardware is gone.
    if (error_number == ENODEV || error_number == ENXIO)
        return true;
    const ErrnoRow* row = find_row(error_number);
    return row != nullptr && row->device_gone;
}

} // namespace platform::comm
