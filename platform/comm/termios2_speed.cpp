// termios2 (TCGETS2/TCSETS2 with BOTHER): the line record with both speeds in one call.
#include "platform/comm/termios2_speed.h"

#include <algorithm>
#include <asm/ioctls.h>
#include <asm/termbits.h>

namespace platform::tty {
namespace {

// Both std::copy calls of c_cc rely on the kernel array and KernelLine::control_chars having the
// same length.
static_assert(NCCS == k_kernel_control_chars);

KernelLine from_kernel(const termios2& attributes) {
    KernelLine line;
    line.input_flags = attributes.c_iflag;
    line.output_flags = attributes.c_oflag;
    line.control_flags = attributes.c_cflag;
    line.local_flags = attributes.c_lflag;
    line.discipline = attributes.c_line;
    std::copy(std::begin(attributes.c_cc), std::end(attributes.c_cc), line.control_chars.begin());
    line.input_rate = attributes.c_ispeed;
    line.output_rate = attributes.c_ospeed;
    return line;
}

termios2 to_kernel(const KernelLine& line) {
    // Value-initialized, so every byte not set from `line` goes to the kernel as zero.
    termios2 attributes{};
    attributes.c_iflag = line.input_flags;
    attributes.c_oflag = line.output_flags;
    attributes.c_cflag = line.control_flags;
    attributes.c_lflag = line.local_flags;
    attributes.c_line = line.discipline;
    std::copy(line.control_chars.begin(), line.control_chars.end(), std::begin(attributes.c_cc));
    attributes.c_ispeed = line.input_rate;
    attributes.c_ospeed = line.output_rate;
    return attributes;
}

} // namespace

// On a failed TCGETS2, `line` keeps its earlier contents.
sys::Result read_line(int fd, KernelLine& line) {
    termios2 attributes{};
    sys::Result got = sys::io_control(fd, TCGETS2, &attributes, "ioctl(TCGETS2)");
    if (got.ok())
        line = from_kernel(attributes);
    return got;
}

// Every field is written, so the caller should start from a read_line result to keep the flags it
// does not change.
sys::Result write_line(int fd, const KernelLine& line) {
    termios2 attributes = to_kernel(line);
    return sys::io_control(fd, TCSETS2, &attributes, "ioctl(TCSETS2)");
}

void set_line_speed(KernelLine& line, unsigned rate, unsigned code) {
    // The input bits (CIBAUD) are written too: left alone they would keep an earlier custom
    // input speed under a standard output one.
    unsigned speed_bits = code != 0 ? code : BOTHER;
    // This clears the output speed bits and the input copy that sits IBSHIFT bits higher.
    line.control_flags &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.control_flags |= speed_bits | (speed_bits << IBSHIFT);
    line.output_rate = rate;
    line.input_rate = rate;
}

} // namespace platform::tty
