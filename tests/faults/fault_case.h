// One case of the fault suite, run in the calling process: the dialog's Open Port, Read Binary,
// Read ASCII and teardown over a pty with a scripted probe, the planned fault armed; then a
// fault-free Open Port and Read Binary. The result names the first check that failed.
#pragma once

#include "tests/faults/syscall_faults.h"

#include <string>

namespace faults {

struct CaseResult {
    std::string failure; // empty when every check passed
    Counts counts{};     // calls made while armed
    bool injected = false;
};

CaseResult run_case(const Plan& plan);

} // namespace faults
