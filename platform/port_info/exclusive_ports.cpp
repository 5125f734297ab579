// A fixed table of descriptors in exclusive mode, lock-free so that a signal handler may read it.
#include "platform/port_info/exclusive_ports.h"

#include <array>
#include <atomic>
#include <sys/ioctl.h>

namespace platform::comm {
namespace {

// A slot holds its descriptor plus one, so that the zero every slot starts with means free.
constexpr int k_free = 0;

std::array<std::atomic<int>, 64> s_slots{};

static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void note_exclusive(int fd) {
    for (auto& slot : s_slots) {
        int expected = k_free;
        if (slot.compare_exchange_strong(expected, fd + 1))
            return;
    }
}

void forget_exclusive(int fd) {
    for (auto& slot : s_slots) {
        int expected = fd + 1;
        if (slot.compare_exchange_strong(expected, k_free))
            return;
    }
}

void release_exclusive_ports() {
    for (auto& slot : s_slots) {
        const int held = slot.load();
        if (held != k_free)
            ::ioctl(held - 1, TIOCNXCL);
    }
}

} // namespace platform::comm
