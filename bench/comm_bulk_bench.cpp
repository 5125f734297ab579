// 8 MiB through a pty: WriteFile on the port with the master draining it, then the master
// writing and ReadFile taking it, against bare write/read on the same pty.
#include "tests/support/mapped_pty.h"
#include "platform/win32/windows.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int k_com_number = 62;
// Each direction moves 8 << 20 = 8,388,608 bytes, in chunks of at most 64 KiB, so a direction
// takes at least 128 calls.
constexpr std::size_t k_total = 8u << 20;
constexpr std::size_t k_chunk = 64u << 10;

// Moves k_total bytes each way; `put` and `take` are the port side's write and read.
template <typename Put, typename Take> bool exchange(int master, Put put, Take take) {
    std::vector<char> out(k_chunk, 'x');
    std::vector<char> in(k_chunk);
    std::size_t sent = 0;
    std::size_t drained = 0;
    // Draining the master between writes keeps the pty's buffer from filling, so the port side's
    // writes keep making progress.
    while (drained < k_total) {
        if (sent < k_total)
            sent += put(out.data(), std::min(k_chunk, k_total - sent));
        // A read of nothing, or an error, adds nothing, and the loop simply goes around again.
        ssize_t got = ::read(master, in.data(), in.size());
        if (got > 0)
            drained += static_cast<std::size_t>(got);
    }
    std::size_t returned = 0;
    std::size_t received = 0;
    while (received < k_total) {
        if (returned < k_total) {
            ssize_t put_back = ::write(master, out.data(), std::min(k_chunk, k_total - returned));
            if (put_back > 0)
                returned += static_cast<std::size_t>(put_back);
        }
        received += take(in.data(), in.size());
    }
    return true;
}

void BM_WinFileBulkOnPty(benchmark::State& state) {
    test_support::MappedPty pty(k_com_number);
    HANDLE handle = pty.open();
    if (handle == INVALID_HANDLE_VALUE) {
        state.SkipWithError("cannot open the pty as a COM port");
        return;
    }
    OVERLAPPED write_overlapped{};
    OVERLAPPED read_overlapped{};
    // Whatever WriteFile reports in `written`, zero when it reports nothing, is the amount
    // exchange adds to its count. The same holds for `read` in take.
    auto put = [&](const char* data, std::size_t count) -> std::size_t {
        DWORD written = 0;
        WriteFile(handle, data, static_cast<DWORD>(count), &written, &write_overlapped);
        return written;
    };
    auto take = [&](char* data, std::size_t count) -> std::size_t {
        DWORD read = 0;
        ReadFile(handle, data, static_cast<DWORD>(count), &read, &read_overlapped);
        return read;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange(pty.master(), put, take));
    // Both directions count, so each iteration accounts for 2 * 8 MiB = 16 MiB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * k_total));
    CloseHandle(handle);
}
// Real time is measured because most of the work waits on the pty in the kernel rather than
// burning this thread's CPU.
BENCHMARK(BM_WinFileBulkOnPty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawBulkOnPty(benchmark::State& state) {
    test_support::MappedPty pty(k_com_number);
    // O_NONBLOCK together with VMIN = VTIME = 0 makes each read return at once with whatever is
    // waiting, matching exchange's polling loops.
    int fd = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios raw{};
    if (fd < 0 || ::tcgetattr(fd, &raw) != 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
    auto put = [&](const char* data, std::size_t count) -> std::size_t {
        ssize_t written = ::write(fd, data, count);
        // A failed call, such as EAGAIN when the buffer is full, counts as zero bytes, so exchange
        // retries.
        return written > 0 ? static_cast<std::size_t>(written) : 0;
    };
    auto take = [&](char* data, std::size_t count) -> std::size_t {
        ssize_t read = ::read(fd, data, count);
        return read > 0 ? static_cast<std::size_t>(read) : 0;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange(pty.master(), put, take));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * k_total));
    ::close(fd);
}
BENCHMARK(BM_RawBulkOnPty)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
