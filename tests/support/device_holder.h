// Another process that holds a device open and locked, as a terminal program does, until the
// object goes.
#pragma once

#include "tests/support/child_process.h"

#include <string>
#include <sys/types.h>

namespace test_support {

class DeviceHolder {
public:
    // Forks a child that opens and flocks device; holding() says whether it did.
    explicit DeviceHolder(const std::string& device);
    // Lets the device go and reaps the child.
    ~DeviceHolder();
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    bool holding() const { return m_holding; }
    pid_t pid() const { return m_child.pid(); }

private:
    ChildProcess m_child; // holds until its input closes
    bool m_holding = false;
};

} // namespace test_support
