// Read Binary against zelt-sim pacing its reply at the 9600-baud line time. The command and
// the two reply bytes need 3.125 ms on the wire; the counters give the time the handler takes
// beyond that (p50, p99), and the CPU time column the cost of one reading. RawReadOverPacedLine
// is its floor in the same run: the same exchange in raw termios.
#include "app/ProbeApp.h"
#include "probe/ProbeConversation.h"
#include "app/ProbeDlg.h"
#include "app/ZeltGUI_rc.h"
#include "tests/support/child_process.h"
#include "tests/support/ports_folder.h"
#include "tests/support/headless/session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <vector>

namespace {

constexpr double kWireMs = 3.125; // three bytes of ten bits at 9600 baud

// zelt-sim on COM5 in a private folder, for the life of the object.
class PacedProbe {
public:
    PacedProbe() {
        test_support::Launch launch;
        launch.argv = {ZELT_SIM_PROGRAM, "--ports-dir", m_folder.path(),
                       "--temp",         "25",          "--watch-stdin"};
        launch.in = test_support::Stream::pipe(); // it ends at the end of its input
        launch.out = test_support::Stream::null();
        launch.parent_death_signal = SIGTERM;
        m_sim.start(launch);
    }
    ~PacedProbe() {
        m_sim.close_input();
        m_sim.wait(std::chrono::seconds(10));
    }
    std::string entry() const { return m_folder.entry(5); }
    bool wait_ready() const {
        const std::string entry = m_folder.entry(5);
        for (int i = 0; i < 5000; ++i) {
            struct stat info;
            if (lstat(entry.c_str(), &info) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    test_support::PortsFolder m_folder{"zelt-bench"};
    test_support::ChildProcess m_sim;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// The port in raw mode, 9600 baud, whose reads return once the two reply bytes are there.
int open_raw_for_reply(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios line{};
    if (fd < 0 || tcgetattr(fd, &line) != 0)
        return -1;
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cc[VMIN] = 2;
    line.c_cc[VTIME] = 0;
    cfsetspeed(&line, B9600);
    if (tcsetattr(fd, TCSANOW, &line) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool raw_exchange(int fd) {
    const unsigned char command = 'B';
    unsigned char reply[2];
    if (write(fd, &command, 1) != 1)
        return false;
    std::size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = read(fd, reply + got, sizeof reply - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return reply[0] == 0x90 && reply[1] == 0x01;
}

void ReadBinaryOverPacedLine(benchmark::State& state) {
    PacedProbe probe;
    if (!probe.wait_ready()) {
        state.SkipWithError("zelt-sim did not start");
        return;
    }
    ui::headless::Session session(&ZeltGUIResources());
    benchmark::DoNotOptimize(&theApp); // the dialog loads its icon through the application
    CProbeDlg dialog;
    dialog.Create(CProbeDlg::IDD);
    ui::headless::DialogDriver driver(*dialog.GetModel());
    driver.click(IDC_OPEN_PORT);
    if (driver.text(IDC_STATUS) != "Korvex-Zelt Ready") {
        state.SkipWithError(("Open Port gave " + driver.text(IDC_STATUS)).c_str());
        return;
    }

    std::vector<double> over_wire_ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        driver.click(IDC_READ_BINARY);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        over_wire_ms.push_back(took.count() - kWireMs);
    }
    if (driver.text(IDC_BINARY) != "77.0")
        state.SkipWithError(("Read Binary showed " + driver.text(IDC_BINARY)).c_str());
    state.counters["p50_over_wire_ms"] = percentile(over_wire_ms, 0.50);
    state.counters["p99_over_wire_ms"] = percentile(over_wire_ms, 0.99);

    DeleteSerialObjects();
}

BENCHMARK(ReadBinaryOverPacedLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The floor for the same exchange: raw termios, write 'B' and block in one read until both
// reply bytes are there.
void RawReadOverPacedLine(benchmark::State& state) {
    PacedProbe probe;
    const int fd = probe.wait_ready() ? open_raw_for_reply(probe.entry()) : -1;
    if (fd < 0) {
        state.SkipWithError("no raw port on zelt-sim");
        return;
    }
    std::vector<double> over_wire_ms;
    bool replied = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        replied = replied && raw_exchange(fd);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        over_wire_ms.push_back(took.count() - kWireMs);
    }
    close(fd);
    if (!replied)
        state.SkipWithError("no reply");
    state.counters["p50_over_wire_ms"] = percentile(over_wire_ms, 0.50);
    state.counters["p99_over_wire_ms"] = percentile(over_wire_ms, 0.99);
}

BENCHMARK(RawReadOverPacedLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
