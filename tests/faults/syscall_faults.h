// The fault seam at the system-call boundary: the programs of this folder are linked with
// --wrap for each call below, so every call the libraries make passes through here. On an armed
// thread the calls are counted, and the planned one fails with the planned errno, once or from
// then on. Other threads (the scripted probe) pass straight through.
#pragma once

#include <array>
#include <poll.h>
#include <cstddef>
#include <string_view>

namespace faults {

enum class Call { open, close, read, write, ioctl, poll, tcgetattr, tcsetattr, flock, count };

inline constexpr std::size_t k_call_count = static_cast<std::size_t>(Call::count);

std::string_view call_name(Call call);

enum class Mode { once, from_then_on };

struct Plan {
    Call call = Call::open;
    int nth = 0; // 1-based; 0 plans no fault
    int error = 0;
    Mode mode = Mode::once;
};

using Counts = std::array<int, k_call_count>;

// Counts and fails the calls of this thread from now on, following `plan`.
void arm(const Plan& plan);
// Stops counting and failing.
void disarm();
// Calls counted since the last arm().
Counts counts();
// True once the planned fault has been injected at least once.
bool injected();

// poll() past the seam: never counted, never failed, for the test's own waits.
int unfaulted_poll(::pollfd* fds, nfds_t count, int timeout);

// Marks the calling thread as the port's: its successful writes to `device_path` (a pty slave)
// are counted, armed or not.
void watch_this_thread(const char* device_path);
// Bytes the port's thread wrote to the device.
std::size_t bytes_written();

} // namespace faults
