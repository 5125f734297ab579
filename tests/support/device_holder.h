// Another process that holds a device open and locked, as a terminal program does, until the
// object goes.
#pragma once

#include <string>
#include <sys/types.h>

namespace test_support {

class DeviceHolder {
public:
    // Forks a child that opens and flocks device; holding() says whether it did.
    explicit DeviceHolder(const std::string& device);
    ~DeviceHolder();
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    bool holding() const { return m_holding; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_release = -1; // closing it ends the child
    bool m_holding = false;
};

} // namespace test_support
