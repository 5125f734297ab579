// GetTickCount and Sleep over the installed clock.
#include "platform/win32/win_timing.h"

#include "platform/win32/clock.h"

DWORD GetTickCount() {
    return platform::clock_for_timing().tick_count();
}

void Sleep(DWORD milliseconds) {
    platform::clock_for_timing().sleep(milliseconds);
}
