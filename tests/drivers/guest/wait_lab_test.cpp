// The link's timed waits on real drivers: what the receive count and a 100 ms time-out cost on
// the 8250 and on ftdi_sio, and an unplug of the FTDI adapter ending a wait at once.
#include "tests/drivers/guest/lab_guest.h"

#include "PortLink.h"
#include "Win32ComPort.h"
#include "bench/comparison/syscall_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace lab {
namespace {

using namespace std::chrono_literals;

constexpr int k_time_out_ms = 100;
constexpr int k_cpu_runs = 5;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct DriverCase {
    const char* name;
    int com;
};

class TimedWaitOnDriver : public ::testing::TestWithParam<DriverCase> {};

TEST_P(TimedWaitOnDriver, ReceiveCountAndTimeOutCostFewSystemCalls) {
    const DriverCase& c = GetParam();
    Win32ComPort port(c.com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK) << "COM" << c.com << " did not open";
    PortLink link(&port);
    port.Purge(0, 0);
    ASSERT_EQ(link.ReadChar(k_time_out_ms), CL_ERR_NO_DATA) << "the line is not quiet";

    std::optional<double> count_calls =
        comparison::system_calls_per_run([&] { link.RxCount(); }, 20);
    std::optional<double> wait_calls =
        comparison::system_calls_per_run([&] { link.ReadChar(k_time_out_ms); }, 2);
    double cpu_ms = 0;
    for (int i = 0; i < k_cpu_runs; ++i) {
        const double start = thread_cpu_ms();
        EXPECT_EQ(link.ReadChar(k_time_out_ms), CL_ERR_NO_DATA);
        cpu_ms += thread_cpu_ms() - start;
    }
    cpu_ms /= k_cpu_runs;
    ASSERT_TRUE(count_calls.has_value() && wait_calls.has_value()) << "the tracer could not run";
    std::printf("lab: %s: receive count %.1f system calls; 100 ms time-out %.1f system calls, "
                "%.3f ms CPU\n",
                c.name, *count_calls, *wait_calls, cpu_ms);
    // The receive count asks the input and output counts and the error counters; the time-out
    // blocks once instead of about a hundred times.
    EXPECT_LE(*count_calls, 3.0);
    EXPECT_LE(*wait_calls, 8.0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, TimedWaitOnDriver,
                         ::testing::Values(DriverCase{"8250", k_sim_com},
                                           DriverCase{"ftdi_sio", k_ftdi_com}),
                         [](const auto& info) { return std::string(info.param.name); });

// An adapter left unplugged by a failure is plugged back, so that the cases after this one
// find it.
class UnplugDuringAWait : public ::testing::Test {
protected:
    void TearDown() override {
        if (!std::filesystem::exists(guest_devices().ftdi_tty)) {
            ask_host(k_replug_ftdi, 30s);
            poll_until([] { return std::filesystem::exists(guest_devices().ftdi_tty); }, 30s);
        }
    }
};

TEST_F(UnplugDuringAWait, TheLinksWaitEndsWithHardwareAtTheHangUp) {
    const auto elapsed = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - since);
    };
    {
        Win32ComPort port(k_ftdi_com - 1, 4096, 2048, 0);
        ASSERT_EQ(port.PeekLastError(), CL_OK);
        PortLink link(&port);
        port.Purge(0, 0);
        send_request(k_unplug_ftdi);
        const auto start = std::chrono::steady_clock::now();
        char buffer[3];
        // Nothing but the unplug can end this wait before its 20 s.
        EXPECT_EQ(link.Read(buffer, 2, 20000), CL_ERR_HARDWARE);
        const auto took = elapsed(start);
        EXPECT_LT(took, 15s) << "the wait ran on after the unplug";
        std::printf("lab: the link's wait ended %lld ms after the unplug was asked for\n",
                    static_cast<long long>(took.count()));
        EXPECT_EQ(port.PeekLastError(), CL_ERR_HARDWARE);
        const auto again = std::chrono::steady_clock::now();
        EXPECT_EQ(link.ReadChar(20000), CL_ERR_HARDWARE);
        EXPECT_LT(elapsed(again), 100ms) << "a wait on a gone device paused";
    }
    ASSERT_TRUE(wait_for_ack(k_unplug_ftdi, 30s)) << "the host could not unplug the adapter";
}

} // namespace
} // namespace lab
