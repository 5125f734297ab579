// Pauses on a descriptor: the system clock's poll() on a real pipe, and the default that lets a
// test clock's time pass.
#include "platform/win32/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Cases that end only on the timeout check that at least this much real time passed, so the value
// sets how long the suite waits.
constexpr std::uint32_t k_pause_ms = 20;

// Holds both ends of a close-on-exec pipe; cases write a byte, close the writer, or pick an end to
// watch.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe2(m_ends, O_CLOEXEC), 0); }
    ~Pipe() {
        close_write();
        ::close(m_ends[0]);
    }
    int read_end() const { return m_ends[0]; }
    int write_end() const { return m_ends[1]; }
    void put_byte() { EXPECT_EQ(::write(m_ends[1], "x", 1), 1); }
    void close_write() {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        // -1 marks the write end as closed, so a second close_write, or the destructor after a
        // case closed it, does not close the descriptor again.
        m_ends[1] = -1;
    }

private:
    int m_ends[2] = {-1, -1};
};

// arrange prepares the pipe and returns the descriptor to watch; lasts_the_whole_time marks
// results that come only at the timeout, whose real duration is then checked.
struct PauseCase {
    const char* name;
    std::function<int(Pipe&)> arrange; // returns the descriptor to watch
    Watch watch;
    DeviceWait expected;
    bool lasts_the_whole_time;
};

// The table separates results: a watched descriptor that stays quiet gives nothing_arrived, while
// no descriptor (-1) or one that is not open gives time_passed; a write end is room only when
// watched with input_or_room.
const PauseCase k_pause_cases[] = {
    {"InputAlreadyWaiting",
     [](Pipe& pipe) {
         pipe.put_byte();
         return pipe.read_end();
     },
     Watch::input, DeviceWait::input, false},
    {"NothingArrives", [](Pipe& pipe) { return pipe.read_end(); }, Watch::input,
     DeviceWait::nothing_arrived, true},
    {"RoomWhenWatchedFor", [](Pipe& pipe) { return pipe.write_end(); }, Watch::input_or_room,
     DeviceWait::room, false},
    {"RoomNotWatchedFor", [](Pipe& pipe) { return pipe.write_end(); }, Watch::input,
     DeviceWait::nothing_arrived, true},
    {"WriterGone",
     [](Pipe& pipe) {
         pipe.close_write();
         return pipe.read_end();
     },
     Watch::input, DeviceWait::hang_up, false},
    {"WriterGoneWithInputLeft",
     [](Pipe& pipe) {
         // A byte is waiting and the writer is closed, yet the expected result is hang_up: hang-up
         // is reported ahead of waiting input.
         pipe.put_byte();
         pipe.close_write();
         return pipe.read_end();
     },
     Watch::input, DeviceWait::hang_up, false},
    {"NoDescriptor", [](Pipe&) { return -1; }, Watch::input_or_room, DeviceWait::time_passed, true},
    // poll() reports POLLNVAL at once; the pause must not end early, or its caller spins.
    {"DescriptorNotOpen", [](Pipe&) { return 1000; }, Watch::input, DeviceWait::time_passed, true},
};

class SystemClockPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(SystemClockPause, EndsForInputHangUpOrTime) {
    const PauseCase& c = GetParam();
    Pipe pipe;
    int fd = c.arrange(pipe);
    auto start = SteadyClock::now();
    // The wait result must match the case; the elapsed-time check then applies only to cases that
    // run to their timeout.
    EXPECT_EQ(system_clock().wait_for_device(fd, c.watch, k_pause_ms), c.expected);
    if (c.lasts_the_whole_time) {
        EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(k_pause_ms));
    }
}

// Each instance is named after its case, so a failure reports, for example,
// SystemClockPause/WriterGone.
INSTANTIATE_TEST_SUITE_P(Cases, SystemClockPause, ::testing::ValuesIn(k_pause_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemClockPauseTest, ByteArrivingFromAnotherThreadEndsALongPause) {
    Pipe pipe;
    // The byte comes about 5 ms into a 60 s pause, so the test finishes only if the wait returns
    // when input arrives, not at its timeout.
    std::thread writer([&] {
        std::this_thread::sleep_for(5ms);
        pipe.put_byte();
    });
    EXPECT_EQ(system_clock().wait_for_device(pipe.read_end(), Watch::input, 60000),
              DeviceWait::input);
    writer.join();
}

void ignore_signal(int) {}

TEST(SystemClockPauseTest, SignalsDoNotCutThePauseShort) {
    struct sigaction quiet {};
    // Without SA_RESTART, each SIGUSR1 makes the pending poll() return EINTR, so the pause must
    // keep going after each interruption.
    quiet.sa_handler = ignore_signal; // no SA_RESTART: poll() fails with EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &previous), 0);
    Pipe pipe;
    std::atomic<bool> waiting{true};
    // Taken on the test's thread before the signaller starts, so every signal is aimed at the
    // thread that waits.
    pthread_t waiter = pthread_self();
    std::thread signaller([&] {
        while (waiting) {
            pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(1ms);
        }
    });
    auto start = SteadyClock::now();
    // A signal arrives about every 1 ms across a 60 ms pause, yet the result must still be
    // time_passed, not an early return.
    EXPECT_EQ(system_clock().wait_for_device(pipe.read_end(), Watch::input, 3 * k_pause_ms),
              DeviceWait::time_passed);
    EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(3 * k_pause_ms));
    // The signaller stops and is joined before the previous handler is restored, so none of its
    // signals arrive under that handler.
    waiting = false;
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
}

// The byte waiting on the pipe is ignored: both waits report time_passed, the clock moves 50 + 1 +
// 4 to 55, and each wait counts as one sleep.
TEST(ManualClockPauseTest, LetsItsTimePassWithoutLookingAtTheDescriptor) {
    ManualClock clock(50);
    Pipe pipe;
    pipe.put_byte();
    EXPECT_EQ(clock.wait_for_device(pipe.read_end(), Watch::input, 1), DeviceWait::time_passed);
    EXPECT_EQ(clock.wait_for_device(-1, Watch::input, 4), DeviceWait::time_passed);
    EXPECT_EQ(clock.tick_count(), 55u);
    EXPECT_EQ(clock.sleeps(), 2u);
}

} // namespace
} // namespace platform
