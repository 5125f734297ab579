// WaitCommInput, the pause the library's waits sleep in: on a pty through the tty driver, on
// the virtual driver through the installed clock, and on a handle that names no device.
#include "tests/support/mapped_pty.h"
#include "tests/support/open_com.h"
#include "platform/win32/clock.h"
#include "platform/comm/virtual_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::comm {
namespace {

using test_support::MappedPty;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Long enough that no loaded machine makes a pause that input ends look like a time-out.
constexpr DWORD k_long_pause_ms = 60000;
constexpr DWORD k_short_pause_ms = 5;

TEST(WaitCommInputOnTty, InputEndsThePauseOnceUntilItIsRead) {
    MappedPty pty(41);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitCommInput(handle, k_short_pause_ms), WAIT_TIMEOUT);

    ASSERT_EQ(write(pty.master(), "a", 1), 1);
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_OBJECT_0);
    // Announced and not read: it no longer ends a pause, so a caller that pauses without
    // reading sleeps instead of spinning.
    EXPECT_EQ(WaitCommInput(handle, k_short_pause_ms), WAIT_TIMEOUT);
    char byte = 0;
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(handle, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 1u);

    std::thread peer([&] {
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(write(pty.master(), "b", 1), 1);
    });
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_OBJECT_0);
    peer.join();
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(WaitCommInputOnTty, ByteAfterAQuietPauseEndsTheNextPauseAndIsCounted) {
    MappedPty pty(45);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitCommInput(handle, k_short_pause_ms), WAIT_TIMEOUT);
    ASSERT_EQ(write(pty.master(), "ab", 2), 2);
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_OBJECT_0);
    COMSTAT stat{};
    DWORD errors = 0;
    ASSERT_TRUE(ClearCommError(handle, &errors, &stat));
    EXPECT_EQ(stat.cbInQue, 2u);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(WaitCommInputOnTty, QuietPauseSaysNothingOfInputThatCameLongAfter) {
    MappedPty pty(47);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitCommInput(handle, k_short_pause_ms), WAIT_TIMEOUT);
    ASSERT_EQ(write(pty.master(), "x", 1), 1);
    // Once the byte has reached the port (seen through the pair's own descriptor), and a
    // while later, the count must show it.
    auto give_up = std::chrono::steady_clock::now() + 10s;
    int waiting = 0;
    while (waiting == 0 && std::chrono::steady_clock::now() < give_up) {
        ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &waiting), 0);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(waiting, 1);
    std::this_thread::sleep_for(5ms);
    COMSTAT stat{};
    DWORD errors = 0;
    ASSERT_TRUE(ClearCommError(handle, &errors, &stat));
    EXPECT_EQ(stat.cbInQue, 1u);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(WaitCommInputOnTty, RoomEndsOnePauseAfterAShortWrite) {
    MappedPty pty(46);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Nobody reads the master, so the pty fills and a write comes back short.
    const std::string block(4096, 'w');
    std::size_t sent = 0;
    DWORD written = 0;
    do {
        ASSERT_TRUE(WriteFile(handle, block.data(), 4096, &written, nullptr));
        sent += written;
    } while (written == 4096);

    // The master takes everything, which surely leaves room (the pty may also make some by
    // itself as it moves its buffers).
    std::thread drain([&] { EXPECT_EQ(pty.read_master(sent, 10s).size(), sent); });
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_OBJECT_0);
    drain.join();
    // Told once: with no write since, room no longer ends a pause.
    EXPECT_EQ(WaitCommInput(handle, k_short_pause_ms), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(WaitCommInputOnTty, PurgeForgetsAnnouncedInput) {
    MappedPty pty(42);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_EQ(write(pty.master(), "a", 1), 1);
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_OBJECT_0);
    ASSERT_TRUE(PurgeComm(handle, PURGE_RXCLEAR));
    ASSERT_EQ(write(pty.master(), "b", 1), 1);
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(WaitCommInputOnTty, PeerHangingUpEndsThePauseAndTheDeviceIsGone) {
    MappedPty pty(43);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    pty.close_master();
    EXPECT_EQ(WaitCommInput(handle, k_long_pause_ms), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    COMSTAT stat{};
    DWORD errors = 0;
    EXPECT_FALSE(ClearCommError(handle, &errors, &stat));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

    // From now on each pause takes its time through the clock.
    ManualClock clock(0);
    ScopedClock scoped(clock);
    EXPECT_EQ(WaitCommInput(handle, k_short_pause_ms), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(clock.tick_count(), k_short_pause_ms);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(WaitCommInputOnTty, TestClockTakesThePauseInsteadOfTheDevice) {
    MappedPty pty(44);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ManualClock clock(100);
    ScopedClock scoped(clock);
    EXPECT_EQ(WaitCommInput(handle, 1), WAIT_TIMEOUT);
    EXPECT_EQ(clock.tick_count(), 101u);
    EXPECT_TRUE(CloseHandle(handle));
}

class WaitCommInputOnVirtual : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = install_virtual_port(8);
        m_handle = test_support::open_com(8);
        ASSERT_NE(m_handle, INVALID_HANDLE_VALUE);
        m_device->clear_calls();
    }
    void TearDown() override {
        CloseHandle(m_handle);
        remove_all_virtual_ports();
    }

    ManualClock m_clock{0};
    ScopedClock m_scoped{m_clock};
    std::shared_ptr<VirtualDevice> m_device;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST_F(WaitCommInputOnVirtual, EveryPauseGoesThroughTheClockAndIsLogged) {
    EXPECT_EQ(WaitCommInput(m_handle, 3), WAIT_TIMEOUT);
    m_device->queue_receive("z");
    EXPECT_EQ(WaitCommInput(m_handle, 1), WAIT_OBJECT_0);
    EXPECT_EQ(m_clock.tick_count(), 4u);
    EXPECT_THAT(m_device->call_texts(), ElementsAre("WaitCommInput(3)", "WaitCommInput(1)"));
}

TEST_F(WaitCommInputOnVirtual, FailureAndUnplugStillTakeTheTime) {
    m_device->fail("WaitCommInput", ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(WaitCommInput(m_handle, 2), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    m_device->unplug();
    EXPECT_EQ(WaitCommInput(m_handle, 2), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(m_clock.tick_count(), 4u);
}

TEST(WaitCommInputOnNoDevice, FailsWithInvalidHandleAfterTheTimePassed) {
    ManualClock clock(0);
    ScopedClock scoped(clock);
    EXPECT_EQ(WaitCommInput(INVALID_HANDLE_VALUE, 7), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitCommInput(nullptr, 1), WAIT_FAILED);
    EXPECT_EQ(clock.tick_count(), 8u);
}

} // namespace
} // namespace platform::comm
