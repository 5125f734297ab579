// The Win32 communications calls: handle and pointer checks, then the device's driver. Every
// call on a device ends in one place, which sets the last error and settles the open's outcome.
#include "platform/win32/clock.h"
#include "platform/com_map/com_map.h"
#include "platform/comm/dcb_rules.h"
#include "platform/comm/drivers.h"
#include "platform/comm/handle_table.h"
#include "platform/win32/win_comm.h"
#include "platform/win32/win_errors.h"

using platform::comm::Device;
using platform::comm::OpenVerdict;

namespace {

BOOL finish(DWORD error) {
    if (error == ERROR_SUCCESS)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

// What a call's result says about an unsettled open: a caller's bad argument says nothing
// about the device, nor does a transfer under way.
OpenVerdict failures_settle(DWORD error) {
    if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING || error == ERROR_INVALID_PARAMETER)
        return OpenVerdict::undecided;
    return OpenVerdict::fails;
}

// The first receive count that works settles the open as a success.
OpenVerdict receive_count_settles(DWORD error) {
    return error == ERROR_SUCCESS ? OpenVerdict::works : failures_settle(error);
}

// A DCB that passes the checks and is still refused is the device's refusal.
OpenVerdict refusal_settles(DWORD error) {
    return error == ERROR_INVALID_PARAMETER ? OpenVerdict::fails : failures_settle(error);
}

// A pause that ends with its time is no failure.
OpenVerdict pause_settles(DWORD error) {
    return error == ERROR_TIMEOUT ? OpenVerdict::undecided : failures_settle(error);
}

// One Win32 call on a device: its name, how its result settles an open, and whether a device
// that has gone still answers it (a finished transfer's result is the caller's record).
struct CommCall {
    const char* name;
    OpenVerdict (*verdict)(DWORD error) = failures_settle;
    bool answered_when_gone = false;
};

// Runs `operation` on the device the handle names (ERROR_INVALID_HANDLE for any other handle;
// ERROR_DEVICE_NOT_CONNECTED, without asking, once the device has gone), hands its result to
// `outputs`, and settles the open's outcome by it.
template <typename Operation, typename Outputs>
DWORD on_device(HANDLE handle, const CommCall& call, Operation operation, Outputs outputs) {
    std::shared_ptr<platform::comm::OpenPort> port = platform::comm::find_handle(handle);
    if (!port)
        return ERROR_INVALID_HANDLE;
    Device& device = *port->device;
    DWORD error =
        device.gone() && !call.answered_when_gone ? ERROR_DEVICE_NOT_CONNECTED : operation(device);
    outputs(error);
    port->outcome.settle(call.verdict(error), call.name, error);
    return error;
}

template <typename Operation, typename Outputs>
BOOL with_device(HANDLE handle, const CommCall& call, Operation operation, Outputs outputs) {
    return finish(on_device(handle, call, operation, outputs));
}

template <typename Operation>
BOOL with_device(HANDLE handle, const CommCall& call, Operation operation) {
    return with_device(handle, call, operation, [](DWORD) {});
}

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD /*access*/, DWORD /*share_mode*/,
                   LPSECURITY_ATTRIBUTES /*security*/, DWORD creation, DWORD /*flags*/,
                   HANDLE /*template_file*/) {
    // Every open is exclusive and every transfer completes or reports itself, so the share
    // mode and the overlapped flag change nothing here.
    int com_number = name != nullptr ? platform::comm::parse_com_name(name) : 0;
    // Besides "\\.\COMn", a device path such as /dev/ttyUSB0, as Linux users expect.
    bool device_path = com_number == 0 && name != nullptr && name[0] == '/';
    if (com_number == 0 && !device_path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (creation != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    platform::comm::OpenResult opened;
    if (device_path) {
        opened = platform::comm::open_tty_path(name);
    } else {
        opened = platform::comm::open_virtual_port(com_number);
        if (!opened.device && opened.error == ERROR_SUCCESS)
            opened = platform::comm::open_tty_port(com_number);
    }
    if (!opened.device) {
        SetLastError(opened.error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle =
        platform::comm::add_handle(std::move(opened.device), std::move(opened.unsettled));
    if (handle == nullptr) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

BOOL CloseHandle(HANDLE handle) {
    // The value is also the current process's pseudo-handle, which closes with success.
    if (handle == INVALID_HANDLE_VALUE)
        return TRUE;
    std::shared_ptr<platform::comm::OpenPort> port = platform::comm::remove_handle(handle);
    if (!port)
        return finish(ERROR_INVALID_HANDLE);
    port->outcome.settle_at_close();
    return finish(port->device->close());
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read != nullptr)
        *read = 0;
    if (buffer == nullptr && to_read != 0)
        return finish(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    return with_device(
        handle, {"ReadFile"},
        [&](Device& device) { return device.read(buffer, to_read, done, overlapped); },
        [&](DWORD error) {
            platform::comm::note_transfer(overlapped, error, done);
            if (read != nullptr)
                *read = error == ERROR_SUCCESS ? done : 0;
        });
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD to_write, LPDWORD written,
               LPOVERLAPPED overlapped) {
    if (written != nullptr)
        *written = 0;
    if (buffer == nullptr && to_write != 0)
        return finish(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    return with_device(
        handle, {"WriteFile"},
        [&](Device& device) { return device.write(buffer, to_write, done, overlapped); },
        [&](DWORD error) {
            platform::comm::note_transfer(overlapped, error, done);
            if (written != nullptr)
                *written = error == ERROR_SUCCESS ? done : 0;
        });
}

BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    if (overlapped == nullptr || transferred == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    return with_device(
        handle, {"GetOverlappedResult", failures_settle, true},
        [&](Device& device) { return device.overlapped_result(*overlapped, wait != FALSE, done); },
        [&](DWORD) { *transferred = done; });
}

BOOL SetupComm(HANDLE handle, DWORD in_queue, DWORD out_queue) {
    return with_device(handle, {"SetupComm"},
                       [&](Device& device) { return device.setup(in_queue, out_queue); });
}

BOOL GetCommState(HANDLE handle, LPDCB dcb) {
    if (dcb == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    return with_device(handle, {"GetCommState"},
                       [&](Device& device) { return device.get_state(*dcb); });
}

BOOL SetCommState(HANDLE handle, LPDCB dcb) {
    if (dcb == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    const bool dcb_valid = platform::comm::check_dcb(*dcb) == ERROR_SUCCESS;
    return with_device(handle, {"SetCommState", dcb_valid ? refusal_settles : failures_settle},
                       [&](Device& device) { return device.set_state(*dcb); });
}

BOOL GetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    if (timeouts == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    return with_device(handle, {"GetCommTimeouts"},
                       [&](Device& device) { return device.get_timeouts(*timeouts); });
}

BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    if (timeouts == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    return with_device(handle, {"SetCommTimeouts"},
                       [&](Device& device) { return device.set_timeouts(*timeouts); });
}

BOOL GetCommMask(HANDLE handle, LPDWORD mask) {
    if (mask == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    return with_device(handle, {"GetCommMask"},
                       [&](Device& device) { return device.get_mask(*mask); });
}

BOOL SetCommMask(HANDLE handle, DWORD mask) {
    return with_device(handle, {"SetCommMask"},
                       [&](Device& device) { return device.set_mask(mask); });
}

BOOL WaitCommEvent(HANDLE handle, LPDWORD mask, LPOVERLAPPED overlapped) {
    if (mask == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    DWORD events = 0;
    return with_device(
        handle, {"WaitCommEvent"}, [&](Device& device) { return device.wait_event(events); },
        [&](DWORD error) {
            *mask = error == ERROR_SUCCESS ? events : 0;
            platform::comm::note_transfer(overlapped, error, 0);
        });
}

BOOL ClearCommError(HANDLE handle, LPDWORD errors, LPCOMSTAT stat) {
    DWORD found = 0;
    COMSTAT status{};
    return with_device(
        handle, {"ClearCommError", receive_count_settles},
        [&](Device& device) { return device.clear_error(found, status); },
        [&](DWORD error) {
            if (error != ERROR_SUCCESS)
                return;
            if (errors != nullptr)
                *errors = found;
            if (stat != nullptr)
                *stat = status;
        });
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
    return with_device(handle, {"PurgeComm"}, [&](Device& device) { return device.purge(flags); });
}

BOOL TransmitCommChar(HANDLE handle, char c) {
    return with_device(handle, {"TransmitCommChar"},
                       [&](Device& device) { return device.transmit_char(c); });
}

BOOL EscapeCommFunction(HANDLE handle, DWORD function) {
    return with_device(handle, {"EscapeCommFunction"},
                       [&](Device& device) { return device.escape(function); });
}

BOOL SetCommBreak(HANDLE handle) {
    return with_device(handle, {"SetCommBreak"}, [&](Device& device) {
        return device.set_break(platform::comm::BreakCall::set);
    });
}

BOOL ClearCommBreak(HANDLE handle) {
    return with_device(handle, {"ClearCommBreak"}, [&](Device& device) {
        return device.set_break(platform::comm::BreakCall::clear);
    });
}

BOOL GetCommModemStatus(HANDLE handle, LPDWORD modem_status) {
    if (modem_status == nullptr)
        return finish(ERROR_INVALID_PARAMETER);
    return with_device(handle, {"GetCommModemStatus"},
                       [&](Device& device) { return device.modem_status(*modem_status); });
}

DWORD WaitCommInput(HANDLE handle, DWORD milliseconds) {
    bool paused = false;
    DWORD error = on_device(
        handle, {"WaitCommInput", pause_settles},
        [&](Device& device) {
            paused = true;
            return device.wait_input(milliseconds);
        },
        [](DWORD) {});
    // No device to watch, or one that has gone: the pause still takes its time, so a caller's
    // loop never spins.
    if (!paused)
        platform::clock_for_timing().wait_for_device(-1, platform::Watch::input, milliseconds);
    switch (error) {
    case ERROR_SUCCESS:
        return WAIT_OBJECT_0;
    case ERROR_TIMEOUT:
        return WAIT_TIMEOUT;
    default:
        SetLastError(error);
        return WAIT_FAILED;
    }
}
