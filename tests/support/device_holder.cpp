// The holding child: it says it holds on standard output, then waits for the end of its input.
#include "tests/support/device_holder.h"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace test_support {

DeviceHolder::DeviceHolder(const std::string& device) {
    Launch streams;
    streams.in = Stream::pipe();
    streams.out = Stream::pipe();
    const std::string error = m_child.start_forked(
        [&device](int) {
            // Only calls that are safe after a fork in a threaded program.
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
                ::write(STDOUT_FILENO, "x", 1) != 1)
                return 3;
            char byte;
            while (::read(STDIN_FILENO, &byte, 1) > 0) {
            }
            return 0;
        },
        streams);
    char byte = 0;
    m_holding = error.empty() && ::read(m_child.output_fd(), &byte, 1) == 1;
}

DeviceHolder::~DeviceHolder() {
    m_child.close_input();
    m_child.wait(std::chrono::seconds(10));
}

} // namespace test_support
