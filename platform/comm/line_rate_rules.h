// The rate a serial line really runs, for drivers that settle a rate on the hardware's nearest
// divisor yet report the rate asked for: the 8250 family divides its base clock (TIOCGSERIAL's
// baud_base) by a whole number, ch341 picks a prescaler and an 8-bit divisor of 48 MHz. Other
// drivers report the rate they set, which the line's read-back already shows.
#pragma once

#include <string_view>

namespace platform::tty {

enum class RateRule {
    as_reported,       // the driver reports the rate it runs
    uart_base_divisor, // a 16550-style UART: base clock over a whole divisor
    ch341_divisor,     // ch341: 48 MHz over a prescaler and a divisor of 2 to 256
};

struct LineClock {
    RateRule rule = RateRule::as_reported;
    unsigned base_rate = 0; // the UART's base rate (its clock over 16)
};

// The rate the hardware runs once the driver settled on `rate`.
unsigned hardware_rate(const LineClock& clock, unsigned rate);

// The rule of a tty from its kernel name ("ttyS4"), its driver's name in sysfs ("serial",
// "ch341-uart"), and the UART type and base rate TIOCGSERIAL gave (0 when it gave none). Only
// plain 8250s, 16450s and 16550s of the 8250 driver divide this way; other UARTs of the family
// may have fractional or other dividers and keep the reported rate.
LineClock line_clock_of(std::string_view kernel_name, std::string_view driver, int uart_type,
                        int base_rate);

} // namespace platform::tty
