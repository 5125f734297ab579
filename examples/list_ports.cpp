// Lists the folders of the COM map and the device each of COM1 to COM16 opens on this machine.
//   list_ports
#include <comlink/platform/com_map/com_map.h>

#include <cstdio>

int main() {
    using namespace platform::comm;
    const ComMap map(MapEnvironment::from_process(), system_roots());
    if (!map.ports_problem().empty())
        std::printf("COMLINK_PORTS: %s\n", map.ports_problem().c_str());
    for (const MapFolder& folder : map.folders())
        std::printf("folder %-13s %s\n", map_folder_label(folder.kind), folder.path.c_str());

    for (int number = 1; number <= 16; ++number) {
        const Resolution found = map.resolve(number);
        if (found.path.empty()) {
            std::printf("COM%-2d  -  %s\n", number, found.problem.c_str());
        } else {
            std::printf("COM%-2d  %s  (%s)\n", number, found.path.c_str(),
                        found.folder ? map_folder_label(found.folder->kind) : "no entry");
        }
    }
    return 0;
}
