// The one place that chooses the Windows API: the system's on Windows, ours elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
// wnsprintfA, the bounded formatter of the library's report (shlwapi.dll).
#include <shlwapi.h>

// Our addition (platform/win32/wait_comm_input.cpp): pauses until the port has received bytes
// that no earlier pause announced, or until `milliseconds` have passed. WAIT_OBJECT_0,
// WAIT_TIMEOUT, or WAIT_FAILED with the last error, as on our stand-in (platform/win32/win_comm.h).
DWORD WaitCommInput(HANDLE handle, DWORD milliseconds);

// A read with the time-outs MAXDWORD, 0, 0 may still wait for bytes in some implementations
// (Wine's does), so a read asks the receive count first and takes only what is there.
inline constexpr bool COMM_READ_ASKS_COUNT_FIRST = true;
#else
#include "platform/win32/win_types.h"
#include "platform/win32/win_errors.h"
#include "platform/win32/win_comm.h"
#include "platform/win32/win_timing.h"
#include "platform/win32/win_user.h"

// Our ReadFile returns at once with what has arrived, so a read needs no count first.
inline constexpr bool COMM_READ_ASKS_COUNT_FIRST = false;
#endif
