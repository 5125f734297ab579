// From DCB to kernel record, over the termios mapping of dcb_termios.cpp.
#include "platform/comm/tty_kernel_line.h"

#include "platform/comm/dcb_termios.h"

#include <algorithm>

namespace platform::tty {
namespace {

// A pty keeps no character size or parity: the kernel forces CS8 and clears PARENB.
constexpr tcflag_t k_pty_forced_bits = CSIZE | PARENB;

} // namespace

termios as_termios(const KernelLine& line) {
    termios attributes{};
    attributes.c_iflag = line.input_flags;
    attributes.c_oflag = line.output_flags;
    attributes.c_cflag = line.control_flags;
    attributes.c_lflag = line.local_flags;
    attributes.c_line = line.discipline;
    std::copy(line.control_chars.begin(), line.control_chars.end(), attributes.c_cc);
    return attributes;
}

KernelLine line_for(const KernelLine& before, const DCB& dcb, bool is_pty) {
    termios attributes = as_termios(before);
    dcb_to_termios(dcb, attributes);
    // A pty carries whole bytes without parity and refuses other sizes; the DCB copy keeps them.
    if (is_pty)
        attributes.c_cflag = (attributes.c_cflag & ~k_pty_forced_bits) | CS8;
    KernelLine line = before;
    line.input_flags = attributes.c_iflag;
    line.output_flags = attributes.c_oflag;
    line.control_flags = attributes.c_cflag;
    line.local_flags = attributes.c_lflag;
    std::copy_n(attributes.c_cc, line.control_chars.size(), line.control_chars.begin());
    speed_t constant = B0;
    set_line_speed(line, dcb.BaudRate, standard_speed(dcb.BaudRate, constant) ? constant : 0);
    return line;
}

} // namespace platform::tty
