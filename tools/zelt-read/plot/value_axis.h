// A value axis of a plot: a range widened to round numbers and ticks at round steps.
#pragma once

#include <string>
#include <vector>

namespace zelt_read {

struct ValueAxis {
    double low = 0;
    double high = 1;
    double step = 1;
    std::vector<double> ticks; // multiples of step within [low, high]
    int decimals = 0;          // enough to tell the ticks apart
};

// A range with round ends around [low, high] (a flat range is widened by one unit each way),
// ticked at 1, 2, 2.5 or 5 times a power of ten, about `max_ticks` ticks.
ValueAxis make_value_axis(double low, double high, int max_ticks);

// Ticks of the same kind inside the fixed range [low, high], the ends not widened: for a second
// axis that shows the first one's range in other units.
ValueAxis ticks_within(double low, double high, int max_ticks);

std::string tick_label(double value, int decimals);

} // namespace zelt_read
