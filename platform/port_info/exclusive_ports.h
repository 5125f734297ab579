// The descriptors this process holds in exclusive mode (TIOCEXCL), so that a dying program can
// let its ports go: the mode outlives the process while another keeps the tty open (the far end
// of a pty, a getty), and then keeps every later open out.
#pragma once

namespace platform::comm {

// Notes and forgets a descriptor put in exclusive mode. Up to a fixed number are noted; the rest
// keep their mode until closed normally.
void note_exclusive(int fd);
void forget_exclusive(int fd);

// Clears exclusive mode (TIOCNXCL) on every noted descriptor. Async-signal-safe: a signal
// handler calls it before the program dies of the signal.
void release_exclusive_ports();

} // namespace platform::comm
