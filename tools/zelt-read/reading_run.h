// A run of readings: open and identify every port, then read them in turn, round after round,
// on the clock, writing each reading where the options say until the run ends.
#pragma once

#include "tools/zelt-read/read_options.h"

#include <ostream>

namespace zelt_read {

// Returns the exit status; messages go to `err`.
int run_readings(const ReadOptions& options, std::ostream& err);

} // namespace zelt_read
