// The kernel's line record (termios2_speed.h) seen as a termios, and the record that carries a
// DCB: shared by the open and SetCommState of the tty driver.
#pragma once

#include "platform/comm/termios2_speed.h"
#include "platform/win32/win_comm.h"

#include <termios.h>

namespace platform::tty {

// The record's flags and control characters as a termios (its speed bits included).
termios as_termios(const KernelLine& line);

// The record that carries the DCB's format, flow control and speed over `before`; on a pty, a
// whole byte without parity, which is all the kernel keeps there.
KernelLine line_for(const KernelLine& before, const DCB& dcb, bool is_pty);

} // namespace platform::tty
