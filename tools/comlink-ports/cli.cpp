// The subcommands, their arguments and help, and the exit codes.
#include "tools/comlink-ports/cli.h"

#include "tools/comlink-ports/doctor_command.h"
#include "tools/comlink-ports/list_command.h"
#include "tools/comlink-ports/map_command.h"
#include "tools/comlink-ports/udev_rule_command.h"
#include "zelt_version.h"

#include <CLI/CLI.hpp>

namespace tools::ports {

// Builds a fresh CLI11 app on each call and parses the arguments into the locals below. It then
// runs the one subcommand that was parsed, or list when none was given.
int run_comlink_ports(const std::vector<std::string>& arguments, const ToolContext& context) {
    CLI::App app("Serial ports for COMLINK programs: the devices of this machine, the COM map "
                 "that names them COM1, COM2, ..., and what keeps a port from opening.",
                 "comlink-ports");
    app.set_version_flag("--version", std::string("comlink-ports ") + ZELT_VERSION_STRING);
    // Allows at most one subcommand and permits none, so a bare `comlink-ports` falls through to
    // list.
    app.require_subcommand(0, 1);
    app.footer("COMn opens the entry comN of the first folder that has one: $COMLINK_PORTS,\n"
               "$XDG_CONFIG_HOME/comlink/ports (default ~/.config/comlink/ports), then\n"
               "/etc/comlink/ports; without an entry, /dev/ttyS<n-1> unless that is the console.\n"
               "map and unmap use the first of the first two folders, or /etc with --system.\n"
               "Exit codes: 0 done (doctor: the port can be used); 1 refused, failed, or the\n"
               "port cannot be used; 64 bad command line.");

    // `number`, `device` and `system` are bound by several subcommands. Only one subcommand can
    // parse per run, so the bindings never collide.
    std::string number;
    std::string device;
    std::string target;
    bool system = false;

    app.add_subcommand("list", "list the serial devices and the COM map (the default)");
    CLI::App* map = app.add_subcommand(
        "map", "make COMN open DEVICE (stored by its /dev/serial/by-id name when it has one)");
    map->add_option("N", number, "COM number, as 5 or COM5")->required();
    map->add_option("DEVICE", device, "the device's whole path, e.g. /dev/ttyUSB0")->required();
    map->add_flag("--system", system,
                  "write to /etc/comlink/ports, for services and cron (as root)");
    CLI::App* unmap = app.add_subcommand("unmap", "remove the entry of COMN");
    unmap->add_option("N", number, "COM number, as 5 or COM5")->required();
    unmap->add_flag("--system", system, "remove it from /etc/comlink/ports");
    CLI::App* doctor =
        app.add_subcommand("doctor", "say why a port can or cannot be used, without opening it");
    doctor->add_option("PORT", target, "COM5, 5 or a device path")->required();
    CLI::App* udev_rule = app.add_subcommand(
        "udev-rule", "print a udev rule that gives DEVICE a stable name and the dialout group");
    udev_rule->add_option("N", number, "COM number, as 5 or COM5")->required();
    udev_rule->add_option("DEVICE", device, "the device's whole path, e.g. /dev/ttyUSB0")
        ->required();

    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::Success& success) {
        return app.exit(success, context.out, context.err);
    } catch (const CLI::ParseError& error) {
        context.err << "comlink-ports: " << error.what() << "\nRun with --help for more "
                    << "information.\n";
        return k_exit_usage;
    }

    // Computed for every command but used only by map and unmap. Without --system it targets the
    // first folder.
    MapTarget map_target = system ? MapTarget::system_folder : MapTarget::first_folder;
    // The order of these tests does not matter, because at most one subcommand is parsed.
    if (map->parsed())
        return map_command(context, number, device, map_target);
    if (unmap->parsed())
        return unmap_command(context, number, map_target);
    if (doctor->parsed())
        return doctor_command(context, target);
    if (udev_rule->parsed())
        return udev_rule_command(context, number, device);
    return list_command(context);
}

} // namespace tools::ports
