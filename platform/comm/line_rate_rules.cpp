// The divisor rules of the 8250 and ch341 drivers, as those drivers compute them.
#include "platform/comm/line_rate_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace platform::tty {
namespace {

// serial_struct's type numbers of the plain 16550 family: PORT_8250 to PORT_16550A.
constexpr int k_first_plain_uart = 1;
constexpr int k_last_plain_uart = 4;

constexpr std::array<std::string_view, 2> k_8250_drivers{"serial", "serial8250"};

unsigned uart_rate(unsigned base_rate, unsigned rate) {
    if (base_rate == 0 || rate == 0)
        return rate;
    // The divisor nearest to base / rate, at least 1.
    std::uint64_t divisor = (std::uint64_t(base_rate) + rate / 2) / rate;
    divisor = std::max<std::uint64_t>(divisor, 1);
    return static_cast<unsigned>(base_rate / divisor);
}

namespace ch341 {

constexpr std::uint64_t k_clock = 48000000;

constexpr std::uint64_t clock_divider(int prescaler, int factor) {
    return std::uint64_t(1) << (12 - 3 * prescaler - factor);
}

// The lowest rate each prescaler reaches with the full clock and a divisor below 512.
constexpr std::uint64_t lowest_rate(int prescaler) {
    return k_clock / (clock_divider(prescaler, 1) * 512);
}

constexpr std::uint64_t k_min_rate =
    (k_clock + clock_divider(0, 0) * 256 - 1) / (clock_divider(0, 0) * 256);
constexpr std::uint64_t k_max_rate = k_clock / (clock_divider(3, 0) * 2);

unsigned rate(unsigned asked) {
    std::uint64_t speed = std::clamp<std::uint64_t>(asked, k_min_rate, k_max_rate);
    int prescaler = 3;
    while (prescaler > 0 && speed <= lowest_rate(prescaler))
        --prescaler;
    std::uint64_t divider = clock_divider(prescaler, 1);
    std::uint64_t divisor = k_clock / (divider * speed);
    // Outside 9..255 the clock is halved, and the divisor with it.
    if (divisor < 9 || divisor > 255) {
        divisor /= 2;
        divider *= 2;
    }
    divisor = std::max<std::uint64_t>(divisor, 2);
    // The next divisor when it comes closer to the rate asked for.
    if (16 * k_clock / (divider * divisor) - 16 * speed >=
        16 * speed - 16 * k_clock / (divider * (divisor + 1)))
        ++divisor;
    // Halving an even divisor with the clock runs the same rate.
    return static_cast<unsigned>(k_clock / (divider * divisor));
}

} // namespace ch341

} // namespace

unsigned hardware_rate(const LineClock& clock, unsigned rate) {
    switch (clock.rule) {
    case RateRule::as_reported:
        return rate;
    case RateRule::uart_base_divisor:
        return uart_rate(clock.base_rate, rate);
    case RateRule::ch341_divisor:
        return rate == 0 ? 0 : ch341::rate(rate);
    }
    return rate;
}

LineClock line_clock_of(std::string_view kernel_name, std::string_view driver, int uart_type,
                        int base_rate) {
    if (driver == "ch341-uart")
        return {RateRule::ch341_divisor, 0};
    bool plain_uart = uart_type >= k_first_plain_uart && uart_type <= k_last_plain_uart;
    bool of_8250 =
        std::find(k_8250_drivers.begin(), k_8250_drivers.end(), driver) != k_8250_drivers.end();
    if (kernel_name.rfind("ttyS", 0) == 0 && of_8250 && plain_uart && base_rate > 0)
        return {RateRule::uart_base_divisor, static_cast<unsigned>(base_rate)};
    return {};
}

} // namespace platform::tty
