// What this process holds, for soak runs and leak checks: its open descriptors and its resident
// memory, read from /proc.
#pragma once

namespace test_support {

// Descriptors open in this process.
int open_descriptor_count();
// Resident memory of this process in megabytes (10^6 bytes).
double resident_megabytes();

} // namespace test_support
