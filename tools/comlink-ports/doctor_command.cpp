// The doctor's checks, in the order a user would mend them.
#include "tools/comlink-ports/doctor_command.h"

#include "tools/comlink-ports/device_facts.h"
#include "tools/comlink-ports/serial_devices.h"
#include "platform/port_info/access_advice.h"
#include "platform/port_info/port_holders.h"
#include "platform/port_info/printable.h"
#include "platform/port_info/tty_identity.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace tools::ports {
namespace fs = std::filesystem;
using platform::comm::printable;

namespace {

// The findings of one doctor run; the first problem is the verdict.
class Findings {
public:
    // Each line goes to context.out as it is found, so the report prints in the order of the
    // checks.
    Findings(const ToolContext& context, std::string subject)
        : m_context(context), m_subject(std::move(subject)) {}

    void fact(const std::string& topic, const std::string& text) { line("   ", topic, text); }
    void warning(const std::string& topic, const std::string& text) { line("  !", topic, text); }
    void problem(const std::string& topic, const std::string& text) {
        line("  X", topic, text);
        // Only the first problem is kept, so the order of the checks decides which reason the
        // verdict names.
        if (m_first_problem.empty())
            m_first_problem = text;
    }
    int verdict() const {
        if (m_first_problem.empty()) {
            m_context.out << m_subject << " can be used.\n";
            return k_exit_done;
        }
        m_context.out << m_subject << " cannot be used: " << m_first_problem << "\n";
        return k_exit_refused;
    }

private:
    void line(const char* mark, const std::string& topic, const std::string& text) {
        // Pads the topic to eight columns, with at least one space after it. For example, "access"
        // (6) gets two spaces and "console" (7) gets one, so the texts line up.
        m_context.out << mark << " " << topic
                      << std::string(topic.size() < 8 ? 8 - topic.size() : 1, ' ') << text << "\n";
    }

    const ToolContext& m_context;
    std::string m_subject;
    std::string m_first_problem;
};

void check_device(const ToolContext& context, const std::string& path, Findings& findings) {
    DeviceFacts facts = inspect_device(path, context.roots);
    // A missing path ends the checks. Access, holders and the console are not looked at.
    if (!facts.exists) {
        findings.problem("device", printable(path) + ": " + facts.problem);
        return;
    }
    std::string description = printable(facts.real_path);
    std::vector<SerialDevice> devices = find_serial_devices(context.roots);
    // Null when the kernel name matches no listed serial device, as for a pseudo-terminal.
    const SerialDevice* hardware = find_by_name(devices, facts.kernel_name);
    if (const SerialDevice* device = hardware) {
        description += ": " + printable(device->label);
        if (std::string usb = usb_identity(*device); !usb.empty())
            description += " " + printable(usb);
    } else if (facts.kind == platform::comm::CharDeviceKind::pseudo_terminal) {
        description += ": a pseudo-terminal";
    }
    // A device that exists but is no port also ends the checks, and the description built above
    // goes unreported.
    if (!facts.problem.empty()) {
        findings.problem("device", printable(path) + ": " + facts.problem);
        return;
    }
    findings.fact("device", description);

    platform::comm::AccountFiles accounts(context.roots);
    platform::comm::AccessVerdict access =
        platform::comm::judge_access(facts.info, context.credentials, accounts);
    std::string owner = platform::comm::describe_owner_and_mode(facts.info, accounts);
    if (access.access == platform::comm::AccessCase::allowed)
        findings.fact("access", owner + ": you may read and write it");
    else
        findings.problem("access", access.advice);

    platform::comm::HolderScan scan =
        platform::comm::find_holders(facts.info.st_rdev, context.roots);
    // Another holder of real hardware is a problem. For a pseudo-terminal it is only a warning,
    // because its other end is expected to be open.
    if (!scan.holders.empty() && hardware != nullptr) {
        // Whoever else reads the device takes some of the probe's replies.
        findings.problem("in use", platform::comm::in_use_reason(scan));
    } else if (!scan.holders.empty()) {
        findings.warning("in use", "open in " + platform::comm::describe_holders(scan) +
                                       "; a pseudo-terminal is held by the program on its other "
                                       "end");
    } else if (scan.some_hidden) {
        // Some processes could not be inspected, so "no" cannot be claimed.
        findings.fact("in use", "not by any process of yours (run as root to see every process)");
    } else {
        findings.fact("in use", "no");
    }

    // The console gets a warning, not a problem, so it never changes the verdict by itself.
    if (platform::comm::is_console_tty(facts.kernel_name, context.roots)) {
        findings.warning("console", "it is the system console: the kernel writes its messages "
                                    "there, and a login may run on it");
    }
}

int doctor_port(const ToolContext& context, int com_number) {
    std::string subject = "COM" + std::to_string(com_number);
    Findings findings(context, subject);
    platform::comm::ComMap com_map = context.com_map();
    platform::comm::Resolution resolution = com_map.resolve(com_number);
    // A map that cannot resolve the number is the verdict at once, and no device check follows.
    if (resolution.failure != platform::comm::ResolveFailure::none) {
        findings.problem("map", resolution.problem);
        return findings.verdict();
    }
    // `folder` is set only when an entry exists in a map folder. For an entry that is a link, its
    // target is shown after "->".
    if (resolution.folder) {
        std::string text = "entry " + printable(resolution.path) + " of the " +
                           platform::comm::map_folder_label(resolution.folder->kind) + " folder";
        std::error_code error;
        fs::path target = fs::read_symlink(resolution.path, error);
        if (!error)
            text += " -> " + printable(target.string());
        findings.fact("map", text);
    } else {
        findings.fact("map",
                      "no entry; " + subject + " falls back to " + printable(resolution.path));
    }
    // Numbers above k_dialog_last_port only warn, because the port still works with the tool.
    if (com_number > k_dialog_last_port)
        findings.warning("number", "Zelt GUI opens COM1 to COM16 only");
    check_device(context, resolution.path, findings);
    // The hint is given only when no entry exists and the fallback device is missing. In that case
    // check_device has already reported the device as absent.
    if (!resolution.folder && !fs::exists(resolution.path)) {
        findings.fact("mend", "map the port to its device: comlink-ports map " +
                                  std::to_string(com_number) + " DEVICE");
    }
    return findings.verdict();
}

} // namespace

int doctor_command(const ToolContext& context, const std::string& target) {
    // A leading '/' marks a device path, which is checked without any COM map lookup.
    if (target.starts_with('/')) {
        Findings findings(context, printable(target));
        check_device(context, target, findings);
        return findings.verdict();
    }
    int com_number = platform::comm::parse_com_number(target);
    // parse_com_number returns 0 for anything that is not a COM number, and this is reported as a
    // usage error.
    if (com_number == 0) {
        context.err << "comlink-ports: doctor takes a COM port (COM5 or 5) or a device path, not "
                    << printable(target, 40) << "\n";
        return k_exit_usage;
    }
    return doctor_port(context, com_number);
}

} // namespace tools::ports
