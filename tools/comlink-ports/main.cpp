// comlink-ports: lists serial devices, shows and writes the COM map, explains why a port
// cannot be used, prints udev rules.
#include "tools/comlink-ports/cli.h"

#include <iostream>

int main(int argc, char** argv) {
    tools::ports::ToolContext context{
        platform::comm::SystemRoots{}, platform::comm::MapEnvironment::from_process(),
        platform::comm::Credentials::of_process(), std::cout, std::cerr};
    return tools::ports::run_comlink_ports({argv + 1, argv + argc}, context);
}
