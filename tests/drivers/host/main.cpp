// zelt-lab-host: runs the kernel-driver lab's guest in QEMU and serves its requests.
#include "tests/drivers/host/lab_session.h"

#include "zelt_version.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    CLI::App app{"Boots the driver lab's guest in QEMU against zelt-sim and an emulated FTDI "
                 "adapter, and exits with the result of the guest's tests."};
    app.set_version_flag("--version", ZELT_VERSION_STRING);
    lab::LabConfig config;
    std::string accelerator = "auto";
    app.add_option("--kernel", config.kernel, "the guest's kernel image")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--initrd", config.initrd, "the guest's initramfs")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--sim", config.sim_program, "the zelt-sim program")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--work-dir", config.work_dir, "a folder for sockets and logs")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_option("--accel", accelerator, "kvm, tcg, or auto")
        ->check(CLI::IsMember({"auto", "kvm", "tcg"}));
    CLI11_PARSE(app, argc, argv);
    // A QEMU that dies leaves its standard input closed: writing to it must fail, not kill us,
    // so that the end of QEMU is noticed and told.
    std::signal(SIGPIPE, SIG_IGN);

    if (accelerator == "auto") {
        std::string reason;
        config.accelerator = lab::choose_accelerator(reason);
        std::printf("lab: accelerator: %s\n", reason.c_str());
    } else {
        config.accelerator = accelerator == "kvm" ? lab::Accelerator::kvm : lab::Accelerator::tcg;
    }
    return lab::run_lab(config);
}
