// The lab's run: start zelt-sim, boot QEMU, serve the guest's requests, collect its result.
#include "tests/drivers/host/lab_session.h"

#include "tests/support/child_process.h"
#include "tests/drivers/lab_protocol.h"
#include "tests/drivers/host/qmp_client.h"
#include "tests/drivers/host/socket_peer.h"
#include "tests/drivers/host/unix_socket.h"

#include "sim/probe_model.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

namespace lab {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::Launch;
using test_support::Stream;

// The exit code once the child has ended within `deadline` (above 128: the signal that ended
// it, plus 128); nothing while it runs.
std::optional<int> exit_code(ChildProcess& child, std::chrono::milliseconds deadline) {
    const std::optional<test_support::ExitStatus> status = child.wait(deadline);
    if (!status)
        return std::nullopt;
    return status->exited() ? status->code() : 128 + status->signal();
}

constexpr const char* k_ftdi_id = "ftdi";
// The character QEMU's multiplexer takes for its commands, and its command for a break.
constexpr const char* k_mux_break = "\x01"
                                    "b";

void say(const std::string& text) {
    std::printf("lab: %s\n", text.c_str());
    std::fflush(stdout);
}

struct BootResult {
    enum class Outcome { finished, no_boot, failed, emulator_crashed } outcome;
    int exit_code = 2;
};

std::string accelerator_option(Accelerator accelerator) {
    return accelerator == Accelerator::kvm ? "kvm" : "tcg";
}

// zelt-sim on a pty of its own, mapped as COM5 in a folder of the lab's; returns the pty's path.
std::string start_sim(const LabConfig& config, ChildProcess& sim, std::string& error) {
    fs::path ports = fs::path(config.work_dir) / "sim-ports";
    fs::create_directories(ports);
    std::string celsius = std::to_string(k_probe_celsius);
    Launch launch;
    launch.argv = {config.sim_program,
                   "--ports-dir",
                   ports.string(),
                   "--com",
                   std::to_string(k_sim_com),
                   "--temp",
                   celsius,
                   "--ascii",
                   std::string(k_probe_ascii),
                   "--log",
                   (fs::path(config.work_dir) / "zelt-sim-talk.log").string()};
    launch.in = Stream::null();
    launch.out = Stream::append_to((fs::path(config.work_dir) / "zelt-sim.out").string());
    launch.err = Stream::same_as_out();
    launch.own_process_group = true; // a stop reaches whatever it starts
    error = sim.start(launch);
    if (!error.empty())
        return {};
    fs::path entry = ports / ("com" + std::to_string(k_sim_com));
    for (int tries = 0; tries < 500; ++tries) {
        std::error_code missing;
        fs::path target = fs::read_symlink(entry, missing);
        if (!missing)
            return target.string();
        if (exit_code(sim, 10ms)) {
            error = "zelt-sim ended at start; see zelt-sim.out";
            return {};
        }
    }
    error = "zelt-sim did not map COM" + std::to_string(k_sim_com);
    return {};
}

std::vector<std::string> qemu_command(const LabConfig& config, Accelerator accelerator,
                                      const std::string& sim_pty) {
    fs::path work = config.work_dir;
    return {"qemu-system-x86_64", "-accel", accelerator_option(accelerator), "-m", "256", "-smp",
            "1", "-nographic", "-nodefaults", "-no-reboot", "-kernel", config.kernel, "-initrd",
            config.initrd, "-append", "console=ttyS0 quiet panic=-1",
            // The console: the guest's output is read here, the host's answers typed in.
            "-chardev", "stdio,id=console,signal=off", "-serial", "chardev:console",
            // A 16550 on the ISA bus wired to zelt-sim's pty; the guest's line settings reach it.
            "-chardev", "serial,id=sim,path=" + sim_pty, "-device", "isa-serial,chardev=sim",
            // A PCI 16550 behind a multiplexer, whose command character sends a break.
            "-chardev",
            "socket,id=breaks,path=" + (work / "breaks.sock").string() +
                ",server=on,wait=off,mux=on",
            "-device", "pci-serial,chardev=breaks",
            // An FTDI adapter on xHCI; a plain socket, since a multiplexer takes only four
            // front ends in its life and every replug is a new one.
            "-device", "qemu-xhci,id=xhci", "-chardev",
            "socket,id=ftdi,path=" + (work / "ftdi.sock").string() + ",server=on,wait=off",
            "-device", std::string("usb-serial,id=") + k_ftdi_id + ",bus=xhci.0,chardev=ftdi",
            // The monitor, for unplugging and replugging the adapter.
            "-qmp", "unix:" + (work / "qmp.sock").string() + ",server=on,wait=off"};
}

// How long the probe behind the adapter keeps quiet before the adapter is pulled, so that no
// reply is still on its way into QEMU when the device goes: QEMU 7.2 dereferences the detached
// device when bytes for it arrive during the unplug, and dies of SIGSEGV.
constexpr auto k_quiet_before_unplug = 300ms;

// Carries out one request of the guest; an error text, empty when done. `ftdi_quiet` silences
// the probe behind the adapter from the unplug until the adapter is back.
std::string serve_request(const std::string& what, QmpClient& qmp, SocketPeer& breaks,
                          std::atomic<bool>& ftdi_quiet) {
    if (what == k_send_break)
        return breaks.send(k_mux_break) ? std::string() : "the break socket is gone";
    if (what == k_unplug_ftdi) {
        ftdi_quiet = true;
        std::this_thread::sleep_for(k_quiet_before_unplug);
        if (std::string error = qmp.execute("device_del", {{"id", k_ftdi_id}}); !error.empty())
            return error;
        return qmp.wait_device_deleted(k_ftdi_id, 20s) ? std::string()
                                                       : "no DEVICE_DELETED for the adapter";
    }
    if (what == k_replug_ftdi) {
        std::string error = qmp.execute(
            "device_add",
            {{"driver", "usb-serial"}, {"id", k_ftdi_id}, {"bus", "xhci.0"}, {"chardev", "ftdi"}});
        if (error.empty())
            ftdi_quiet = false;
        return error;
    }
    return "unknown request";
}

// The host's ends of the guest's devices: the monitor, the probe behind the FTDI adapter and the
// break socket.
class GuestLinks {
public:
    GuestLinks()
        : m_probe(probe_settings()),
          m_ftdi([this](const std::string& received) { return ftdi_reply(received); }),
          m_breaks([](const std::string&) { return std::string(); }) {}

    // Connects to QEMU's three sockets in `work`; why one failed, empty when all are connected.
    std::string connect(const fs::path& work) {
        for (auto [what, error] :
             {std::pair{"monitor", m_qmp.connect((work / "qmp.sock").string())},
              std::pair{"FTDI socket", m_ftdi.connect((work / "ftdi.sock").string())},
              std::pair{"break socket", m_breaks.connect((work / "breaks.sock").string())}}) {
            if (!error.empty())
                return std::string("no ") + what + ": " + error;
        }
        return {};
    }

    std::string serve(const std::string& what) {
        return serve_request(what, m_qmp, m_breaks, m_ftdi_quiet);
    }

private:
    static sim::ProbeSettings probe_settings() {
        sim::ProbeSettings settings;
        settings.temperatures = {k_probe_celsius};
        settings.ascii_text = std::string(k_probe_ascii);
        return settings;
    }

    // The probe behind the adapter answers at any line speed; the adapter only attaches once
    // this end is connected.
    std::string ftdi_reply(const std::string& received) {
        if (m_ftdi_quiet)
            return {};
        std::string reply;
        for (char command : received)
            reply += m_probe.reply_to(static_cast<unsigned char>(command));
        return reply;
    }

    QmpClient m_qmp;
    sim::ProbeModel m_probe;
    std::atomic<bool> m_ftdi_quiet{false};
    SocketPeer m_ftdi;
    SocketPeer m_breaks;
};

// QEMU makes its sockets afresh; one left by an earlier run would be taken for them.
void remove_stale_sockets(const fs::path& work) {
    for (const char* name : {"breaks.sock", "ftdi.sock", "qmp.sock"}) {
        std::error_code ignored;
        fs::remove(work / name, ignored);
    }
}

void echo(const std::string& console_line) {
    std::printf("%s\n", console_line.c_str());
    std::fflush(stdout);
}

BootResult deadline_passed(bool booted, const LabConfig& config) {
    if (!booted)
        return {BootResult::Outcome::no_boot};
    say("the guest did not finish within " + std::to_string(config.run_deadline.count()) + " s");
    return {BootResult::Outcome::failed};
}

BootResult qemu_ended(ChildProcess& qemu) {
    auto status = exit_code(qemu, 5s);
    say("QEMU ended before the guest finished (exit status " +
        (status ? std::to_string(*status) : std::string("unknown")) + ")");
    // Above 128: QEMU died of a signal, a fault of the emulator rather than a case.
    return {status && *status > 128 ? BootResult::Outcome::emulator_crashed
                                    : BootResult::Outcome::failed};
}

void answer_request(const std::string& what, ChildProcess& qemu, GuestLinks& links) {
    std::string error = links.serve(what);
    if (!error.empty())
        say("request " + what + " failed: " + error);
    qemu.write_input(std::string(error.empty() ? k_ack_prefix : k_nak_prefix) + what + "\n");
}

BootResult guest_done(int guest_result, ChildProcess& qemu) {
    if (!exit_code(qemu, 20s))
        say("QEMU did not power off; stopped");
    return {BootResult::Outcome::finished, guest_result};
}

// Echoes the guest's console and serves its requests until the guest reports its result: the
// boot deadline runs until the guest is up, the run deadline from then on.
BootResult follow_console(const LabConfig& config, ChildProcess& qemu, GuestLinks& links,
                          std::chrono::seconds boot_deadline) {
    LineReader console(qemu.output_fd());
    const auto started = std::chrono::steady_clock::now();
    auto give_up = started + boot_deadline;
    bool booted = false;
    std::string line;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return deadline_passed(booted, config);
        if (!console.next_line(line, left)) {
            if (!console.closed())
                continue;
            return qemu_ended(qemu);
        }
        echo(line);
        if (!booted && line.find(k_boot_marker) != std::string::npos) {
            booted = true;
            auto boot_time = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            say("guest up after " + std::to_string(boot_time.count()) + " ms");
            give_up = std::chrono::steady_clock::now() + config.run_deadline;
        } else if (auto at = line.find(k_request_prefix); at != std::string::npos) {
            answer_request(line.substr(at + k_request_prefix.size()), qemu, links);
        } else if (auto done = line.find(k_done_prefix); done != std::string::npos) {
            return guest_done(std::atoi(line.c_str() + done + k_done_prefix.size()), qemu);
        }
    }
}

BootResult boot(const LabConfig& config, Accelerator accelerator, const std::string& sim_pty,
                std::chrono::seconds boot_deadline) {
    remove_stale_sockets(config.work_dir);
    say("booting with " + accelerator_option(accelerator));
    ChildProcess qemu;
    Launch launch;
    launch.argv = qemu_command(config, accelerator, sim_pty);
    launch.in = Stream::pipe();
    launch.out = Stream::pipe();
    launch.err = Stream::same_as_out();
    launch.own_process_group = true;
    if (std::string error = qemu.start(launch); !error.empty()) {
        say("cannot start QEMU: " + error);
        return {BootResult::Outcome::failed};
    }
    GuestLinks links;
    if (std::string error = links.connect(config.work_dir); !error.empty()) {
        say(error);
        return {BootResult::Outcome::failed};
    }
    return follow_console(config, qemu, links, boot_deadline);
}

} // namespace

Accelerator choose_accelerator(std::string& reason) {
    if (access("/dev/kvm", R_OK | W_OK) != 0) {
        reason = "no usable /dev/kvm";
        return Accelerator::tcg;
    }
    // A nested KVM of this kind takes the guest no further than the firmware's last line.
    if (fs::exists("/sys/module/kvm_pvm")) {
        reason = "/dev/kvm comes from kvm_pvm, under which a stock kernel does not boot";
        return Accelerator::tcg;
    }
    reason = "KVM, with TCG when the guest does not come up";
    return Accelerator::kvm_then_tcg;
}

int run_lab(const LabConfig& config) {
    ChildProcess sim;
    std::string error;
    std::string sim_pty = start_sim(config, sim, error);
    if (!error.empty()) {
        say(error);
        return 2;
    }
    say("zelt-sim on " + sim_pty);
    BootResult result{BootResult::Outcome::no_boot};
    if (config.accelerator != Accelerator::tcg) {
        result = boot(config, Accelerator::kvm, sim_pty,
                      config.accelerator == Accelerator::kvm_then_tcg ? config.kvm_boot_deadline
                                                                      : config.boot_deadline);
        if (result.outcome == BootResult::Outcome::no_boot &&
            config.accelerator == Accelerator::kvm_then_tcg)
            say("no guest under KVM within " + std::to_string(config.kvm_boot_deadline.count()) +
                " s; TCG instead");
    }
    if (result.outcome == BootResult::Outcome::no_boot && config.accelerator != Accelerator::kvm)
        result = boot(config, Accelerator::tcg, sim_pty, config.boot_deadline);
    // QEMU 7.2 under TCG now and then dies of SIGSEGV while it unplugs the USB adapter; the
    // guest's cases run once more from a fresh boot, and a second crash fails the lab.
    if (result.outcome == BootResult::Outcome::emulator_crashed) {
        say("QEMU crashed; booting the guest once more");
        result = boot(config,
                      config.accelerator == Accelerator::kvm ? Accelerator::kvm : Accelerator::tcg,
                      sim_pty, config.boot_deadline);
    }
    switch (result.outcome) {
    case BootResult::Outcome::finished:
        say(result.exit_code == 0 ? "every case passed" : "some cases failed");
        return result.exit_code == 0 ? 0 : 1;
    case BootResult::Outcome::no_boot:
        say("the guest did not come up");
        return 2;
    case BootResult::Outcome::failed:
        return 2;
    case BootResult::Outcome::emulator_crashed:
        say("QEMU crashed again");
        return 2;
    }
    return 2;
}

} // namespace lab
