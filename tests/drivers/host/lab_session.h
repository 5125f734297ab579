// One run of the driver lab on the host: zelt-sim on a pty, QEMU with the guest's devices, the
// sockets and the monitor behind them, and the guest's console with its requests.
#pragma once

#include <chrono>
#include <string>

namespace lab {

enum class Accelerator { kvm, tcg, kvm_then_tcg };

struct LabConfig {
    std::string kernel;
    std::string initrd;
    std::string sim_program; // zelt-sim
    std::string work_dir;    // sockets, logs; must exist
    Accelerator accelerator = Accelerator::tcg;
    // From QEMU's start to the guest's "@@lab up"; a KVM boot that misses it falls back to TCG.
    std::chrono::seconds kvm_boot_deadline{30};
    std::chrono::seconds boot_deadline{90};
    // From "@@lab up" to "@@lab done".
    std::chrono::seconds run_deadline{300};
};

// The accelerator to use for `auto`: TCG where KVM is missing or known not to boot a stock
// kernel, else KVM with a fall-back to TCG. `reason` says why.
Accelerator choose_accelerator(std::string& reason);

// Runs the lab; the guest's test exit code (0 when every case passed), or 2 when the lab
// itself failed (no boot, QEMU gone, a deadline passed), with the reason on standard output.
int run_lab(const LabConfig& config);

} // namespace lab
