// Round value ticks.
#include "tools/zelt-read/plot/value_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zelt_read {
namespace {

// The rough step is rounded up to 1, 2, 2.5, 5 or 10 times its power of ten. For example, a span
// of 20 with 10 ticks gives 2, and a span of 7 with 3 ticks gives 2.33, which rounds up to 2.5. A
// max_ticks below 1 counts as 1.
double round_step(double span, int max_ticks) {
    const double rough = span / std::max(1, max_ticks);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= rough)
            return factor * power;
    return 10 * power;
}

// The fewest decimals, up to 4, that turn the step into a whole number; for example, 2.5 needs 1
// and 0.25 needs 2.
int decimals_for(double step) {
    int decimals = 0;
    while (decimals < 4 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    return decimals;
}

void fill_ticks(ValueAxis& axis) {
    const double first = std::ceil(axis.low / axis.step - 1e-9) * axis.step;
    for (double tick = first; tick <= axis.high + axis.step * 1e-9; tick += axis.step)
        axis.ticks.push_back(std::fabs(tick) < axis.step * 1e-9 ? 0.0 : tick);
    axis.decimals = decimals_for(axis.step);
}

} // namespace

ValueAxis make_value_axis(double low, double high, int max_ticks) {
    if (high < low)
        std::swap(low, high);
    // A flat range has no span to divide, so it is widened by one unit each way.
    if (high - low < 1e-9) {
        low -= 1;
        high += 1;
    }
    ValueAxis axis;
    axis.step = round_step(high - low, max_ticks);
    // A value a rounding error off a multiple of the step counts as that multiple.
    axis.low = std::floor(low / axis.step + 1e-9) * axis.step;
    axis.high = std::ceil(high / axis.step - 1e-9) * axis.step;
    fill_ticks(axis);
    return axis;
}

// low and high are kept as given, so the first tick may lie above low and the last below high.
ValueAxis ticks_within(double low, double high, int max_ticks) {
    ValueAxis axis;
    axis.low = low;
    axis.high = high;
    axis.step = round_step(high - low, max_ticks);
    fill_ticks(axis);
    return axis;
}

std::string tick_label(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace zelt_read
