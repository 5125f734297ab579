// What the platform's start-up code does for an MFC program: choose the front end, hook the
// message box and the port report, run the application object's InitInstance and return its
// exit code.
#pragma once

#include "ui/res/module.h"
#include "ui/startup/command_line.h"

class CWinApp;

namespace ui {

struct StartOptions {
    // The control of the main dialog the reason a serial port did not open is about: the
    // desktop shows the reason as its tooltip (0: none). The terminal shows it below the dialog.
    int port_report_control = 0;
    // What --help and --version print; the program name defaults to argv[0]'s last part.
    CommandLineTexts command_line;
};

// Runs app with resources; returns the process exit code (1 when no front end can run, with
// one line on standard error). --help and --version are answered without a dialog; any other
// argument ends the program with k_exit_usage.
int run_application(CWinApp& app, const res::Module& resources, int argc, char** argv,
                    const StartOptions& options = {});

} // namespace ui
