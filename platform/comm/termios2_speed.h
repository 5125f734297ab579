// A line's whole kernel record, speeds of any value included, through the termios2 interface
// (TCGETS2/TCSETS2, BOTHER). termios2_speed.cpp is the one file that includes the kernel's
// termbits header, which clashes with <termios.h>.
#pragma once

#include "platform/comm/sys_call.h"

#include <array>
#include <cstdint>

namespace platform::tty {

// The control characters the kernel keeps; the indices are those of <termios.h>.
inline constexpr std::size_t k_kernel_control_chars = 19;

// What one TCGETS2 reads: the four flag words, the line discipline, the control characters and
// the speed of each direction in bits per second.
struct KernelLine {
    std::uint32_t input_flags = 0;
    std::uint32_t output_flags = 0;
    std::uint32_t control_flags = 0;
    std::uint32_t local_flags = 0;
    std::uint8_t discipline = 0;
    std::array<std::uint8_t, k_kernel_control_chars> control_chars{};
    std::uint32_t input_rate = 0;
    std::uint32_t output_rate = 0;

    bool operator==(const KernelLine&) const = default;
};

// One TCGETS2.
sys::Result read_line(int fd, KernelLine& line);
// One TCSETS2 of the whole record.
sys::Result write_line(int fd, const KernelLine& line);
// Sets both directions to `rate`: `code` is the rate's B-constant, or 0 when it has none and
// goes as BOTHER. Both speeds are written, so no earlier input speed survives.
void set_line_speed(KernelLine& line, unsigned rate, unsigned code);

} // namespace platform::tty
