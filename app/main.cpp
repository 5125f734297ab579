// zelt-gui: hands the application object and its resources to the dialog layer's start-up; the
// reason a port did not open is shown with the status field.
#include "ProbeApp.h"
#include "ZeltGUI_rc.h"
#include "resource.h"
#include "ui/startup/app_main.h"
#include "zelt_version.h"

int main(int argc, char** argv) {
    ui::StartOptions options;
    options.port_report_control = IDC_STATUS;
    options.command_line.program = "zelt-gui";
    options.command_line.version = ZELT_VERSION_STRING;
    options.command_line.description =
        "Talks to a Korvex-Zelt temperature probe on a serial (COM) port through one dialog:\n"
        "type the port number (1 to 16), press Open Port, then Read Binary or Read ASCII.\n"
        "The dialog runs on the desktop when a display can be reached, else in the terminal.";
    options.command_line.footer =
        "Environment:\n"
        "  COMLINK_UI=desktop|terminal   the front end (default: the desktop when a display\n"
        "                                can be reached)\n"
        "  COMLINK_PORTS                 the COM map folder read first (see comlink-ports)\n"
        "Exit codes: 0 the dialog was closed; 1 no front end can run; 64 bad command line.";
    return ui::run_application(theApp, ZeltGUIResources(), argc, argv, options);
}
