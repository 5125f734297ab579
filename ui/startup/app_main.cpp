// The program's start: front end, hooks, resources, InitInstance, ExitInstance.
#include "ui/startup/app_main.h"
#include "ui/startup/front_end_choice.h"
#include "ui/startup/port_report_hook.h"
#include "ui/startup/release_ports_on_stop.h"
#include "ui/mfc/mfc.h"
#include "ui/startup/user_hooks.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace ui {

namespace {

// Prefers the version block's OriginalFilename with its last extension removed, e.g. "tool.exe"
// gives "tool". Otherwise it uses argv[0] after its last slash, and otherwise "application".
std::string program_name(const res::Module& resources, int argc, char** argv) {
    if (resources.version) {
        for (const auto& entry : resources.version->strings) {
            if (entry.key != "OriginalFilename" || entry.value.empty())
                continue;
            std::string name(entry.value);
            const auto dot = name.rfind('.');
            if (dot != std::string::npos)
                name.erase(dot);
            return name;
        }
    }
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
        std::string path = argv[0];
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return "application";
}

} // namespace

int run_application(CWinApp& app, const res::Module& resources, int argc, char** argv,
                    const StartOptions& options) {
    const std::string name = program_name(resources, argc, argv);
    CommandLineTexts texts = options.command_line;
    if (texts.program.empty())
        texts.program = program_name(res::Module{}, argc, argv);
    // Answered before any signal handler or front end exists, so --help works without a display.
    if (auto answered = answer_command_line(texts, argc, argv, std::cout, std::cerr))
        return *answered;
    // Before any front end, whose own handlers pass the signals on to these.
    install_stop_signal_handlers();
    std::string why_not;
    // On failure, why_not holds the reason, which is printed below.
    std::unique_ptr<FrontEnd> front_end =
        make_front_end(choose_front_end(read_start_environment()), why_not);
    if (!front_end) {
        std::fprintf(stderr, "%s: %s\n", argc > 0 && argv[0] != nullptr ? argv[0] : name.c_str(),
                     why_not.c_str());
        remove_stop_signal_handlers();
        return 1;
    }
    // Each previous value is kept and restored in reverse order after ExitInstance, so nested runs
    // leave the globals as they found them.
    const res::Module* previous_module = res::install_module(&resources);
    FrontEnd* previous_front_end = install_front_end(front_end.get());
    install_user_hooks();
    install_port_report_hook(options.port_report_control);
    // A name the application object already set is kept.
    if (app.m_pszAppName == nullptr)
        AfxSetAppName(app, name);

    app.InitInstance();
    // The exit code comes from ExitInstance alone.
    const int exit_code = app.ExitInstance();

    remove_port_report_hook();
    remove_user_hooks();
    install_front_end(previous_front_end);
    res::install_module(previous_module);
    remove_stop_signal_handlers();
    return exit_code;
}

} // namespace ui
