// Counts the system calls a piece of work makes, with a small ptrace tracer: the work runs in
// a forked child between two marker calls, and the parent counts the entries between them.
#pragma once

#include <functional>
#include <optional>

namespace comparison {

// System calls per run of `work`, averaged over `runs` runs after one run that warms up.
// Empty when the child cannot be traced. Call it while this process has one thread only.
std::optional<double> system_calls_per_run(const std::function<void()>& work, int runs);

} // namespace comparison
