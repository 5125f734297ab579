// zelt-gui: hands the application object and its resources to the dialog layer's start-up; the
// reason a port did not open is shown with the status field.
#include "ProbeApp.h"
#include "ZeltGUI_rc.h"
#include "resource.h"
#include "ui/startup/app_main.h"

int main(int argc, char** argv) {
    ui::StartOptions options;
    options.port_report_control = IDC_STATUS;
    return ui::run_application(theApp, ZeltGUIResources(), argc, argv, options);
}
