// zelt_lab_guest: the driver lab's cases, run inside the guest against its real drivers.
#include "tests/drivers/guest/lab_guest.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    lab::GuestDevices devices;
    if (std::string failure = lab::map_guest_devices(devices); !failure.empty()) {
        std::printf("lab: %s\n", failure.c_str());
        return 2;
    }
    std::printf("lab: zelt-sim on %s (COM%d), PCI 16550 %s (COM%d), FTDI %s (COM%d)\n",
                devices.sim_tty.c_str(), lab::k_sim_com, devices.pci_tty.c_str(), lab::k_pci_com,
                devices.ftdi_tty.c_str(), lab::k_ftdi_com);
    return RUN_ALL_TESTS();
}
