// The fault suite: records the calls of a clean run, then for every call of every kind makes it
// fail with each errno, once and from then on, each case in a child process of its own so that a
// crash, a sanitizer report or a hang is caught. Prints the totals per call and errno and the
// failed cases; exits 1 when any case failed.
//   fault_suite [--jobs N] [--only CALL]
//   fault_suite --case CALL NTH ERRNO once|on    runs one case in this process, for a debugger
#include "tests/support/child_process.h"
#include "tests/faults/fault_case.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using faults::Call;
using faults::Mode;
using faults::Plan;

// Pairs an errno value with its printed name; the name is the column heading of the totals table
// and is what the ERRNO argument of --case is matched against.
struct Fault {
    int error;
    const char* name;
};

// Every planned call is failed with each of these five errors, in this order, which is also the
// column order of the table; with both modes, each call position yields 5 × 2 = 10 cases.
constexpr std::array k_faults{Fault{EIO, "EIO"}, Fault{EINTR, "EINTR"}, Fault{EAGAIN, "EAGAIN"},
                              Fault{ENXIO, "ENXIO"}, Fault{ENODEV, "ENODEV"}};

// A case running past this is killed with SIGKILL and reported as a hang; the text "hang: killed
// after 60 s" in run_all spells out the same value, so change both together.
constexpr auto k_case_limit = std::chrono::seconds(60);

// One case of the suite: its plan, the printable name built in main, and a failure that stays
// empty when the case passed.
struct Case {
    Plan plan;
    std::string name;
    std::string failure; // filled by the run
};

// Runs one case in a child; what it says comes back through its report, its standard error
// goes to a file of its own.
std::string start_case(const Plan& plan, test_support::ChildProcess& child,
                       std::string& stderr_path) {
    // mkstemp replaces the six X's in place and creates the file; only its path is wanted, for the
    // child's standard error, so the descriptor is closed at once.
    char path[] = "/tmp/zelt-fault-XXXXXX";
    const int err = mkstemp(path);
    // On this return stderr_path is left unset, and the non-empty message tells the caller the
    // case never started.
    if (err < 0)
        return std::string("mkstemp: ") + std::strerror(errno);
    close(err);
    stderr_path = path;
    test_support::Launch streams;
    streams.err = test_support::Stream::file(stderr_path);
    // In the forked child the report is one verdict line ("ok" or "fail <text>"), then the call
    // counts, each followed by a space, then "injected" or "not-injected"; record_clean_run parses
    // the counts from just after the first newline.
    return child.start_forked(
        [&plan](int report) {
            faults::CaseResult result = faults::run_case(plan);
            std::string line = (result.failure.empty() ? "ok" : "fail " + result.failure) + "\n";
            for (std::size_t i = 0; i < faults::k_call_count; ++i)
                line += std::to_string(result.counts[i]) + " ";
            line += result.injected ? "injected\n" : "not-injected\n";
            // A report that cannot be written ends the child with code 3, which judge turns into
            // "exit code 3".
            if (write(report, line.data(), line.size()) < 0)
                _exit(3);
            std::fflush(nullptr);
            // The case's verdict travels in the report, so exit code 0 only says the child reached
            // its end; the return below is never reached.
            std::exit(0); // leak checks run at exit in the sanitizer build
            return 0;
        },
        streams);
}

// Returns up to `lines` lines of the file, each indented six spaces to sit under the failure line;
// a file that cannot be opened gives an empty string, and a line over 511 characters is split by
// fgets into more than one.
std::string first_lines(const std::string& path, int lines) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char line[512];
        while (lines-- > 0 && std::fgets(line, sizeof line, file))
            text += std::string("      ") + line;
        std::fclose(file);
    }
    return text;
}

// One case in flight: its index in the case list, its child, the file holding its standard error,
// and its start time for the hang limit.
struct Running {
    std::size_t index;
    test_support::ChildProcess child;
    std::string stderr_path;
    std::chrono::steady_clock::time_point started;
};

// Judges a finished child: its exit and its report line.
std::string judge(const test_support::ExitStatus& status, const std::string& report,
                  const std::string& stderr_path) {
    // A death by signal comes first, then a non-zero exit code, each with the first 12 lines of
    // the child's standard error; only a child that exited with 0 is judged by its report.
    if (!status.exited())
        return "died of signal " + std::to_string(status.signal()) + "\n" +
               first_lines(stderr_path, 12);
    if (status.code() != 0)
        return "exit code " + std::to_string(status.code()) + "\n" + first_lines(stderr_path, 12);
    if (report.rfind("ok", 0) == 0)
        return {};
    // "fail X\n..." gives X, the text between "fail " and the first newline; anything else, such
    // as an empty report, is "no report".
    if (report.rfind("fail ", 0) == 0)
        return report.substr(5, report.find('\n') - 5);
    return "no report";
}

// Keeps up to `jobs` children running and polls every 2 ms instead of blocking on one, so that
// overdue children can be killed while others finish.
void run_all(std::vector<Case>& cases, int jobs) {
    std::list<Running> running;
    std::size_t next = 0;
    while (next < cases.size() || !running.empty()) {
        while (next < cases.size() && static_cast<int>(running.size()) < jobs) {
            // A std::list keeps this reference valid while other entries are erased.
            Running& run = running.emplace_back(next, test_support::ChildProcess{}, std::string{},
                                                std::chrono::steady_clock::now());
            // A case that cannot start is marked failed and dropped; `next` still advances, so it
            // is never retried.
            if (!start_case(cases[next].plan, run.child, run.stderr_path).empty()) {
                cases[next].failure = "could not start";
                unlink(run.stderr_path.c_str());
                running.pop_back();
            }
            ++next;
        }
        // Only one finished child is handled per pass; others are found on later passes.
        auto done = std::find_if(running.begin(), running.end(),
                                 [](Running& run) { return run.child.try_wait().has_value(); });
        // With none finished, overdue children are sent SIGKILL and show up as finished on a later
        // pass.
        if (done == running.end()) {
            auto now = std::chrono::steady_clock::now();
            for (Running& run : running) {
                if (now - run.started > k_case_limit)
                    run.child.signal(SIGKILL); // reaped below, judged as a hang
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::string report = done->child.read_report();
        // The hang verdict rests on elapsed time at reaping, so a child that ends on its own just
        // after the limit also counts as a hang.
        bool hung = std::chrono::steady_clock::now() - done->started > k_case_limit;
        cases[done->index].failure =
            hung ? "hang: killed after 60 s"
                 : judge(*done->child.exit_status(), report, done->stderr_path);
        // The error file is removed only after judge has read its first lines.
        unlink(done->stderr_path.c_str());
        running.erase(done);
    }
}

// The clean run, in a child like every case: how many calls of each kind the scenario makes.
bool record_clean_run(faults::Counts& counts) {
    // Plan{} has nth 0, so should_fail counts every call but fails none; these counts decide how
    // many positions each call gets.
    test_support::ChildProcess child;
    std::string stderr_path;
    std::string failure = start_case(Plan{}, child, stderr_path);
    std::string text;
    if (failure.empty()) {
        text = child.read_report();
        // This run is not held to k_case_limit; it is given a 24 hour allowance to stop and judged
        // like any case.
        failure = judge(child.stop(0, std::chrono::hours(24)), text, stderr_path);
    }
    unlink(stderr_path.c_str());
    if (!failure.empty()) {
        std::fprintf(stderr, "fault_suite: the clean run failed: %s\n", failure.c_str());
        return false;
    }
    // Skips the verdict line, then reads each count with atoi and steps past the next space; for
    // "ok\n4 2 ..." the first count read is 4, the second 2.
    std::size_t at = text.find('\n') + 1;
    for (std::size_t i = 0; i < faults::k_call_count; ++i) {
        counts[i] = std::atoi(text.c_str() + at);
        at = text.find(' ', at) + 1;
    }
    return true;
}

} // namespace

// Runs one case in this process and says how it went.
int run_one(char** argv) {
    // argv points at CALL NTH ERRNO MODE; any mode word other than "once" means from then on.
    Plan plan;
    plan.nth = std::atoi(argv[1]);
    plan.mode = std::strcmp(argv[3], "once") == 0 ? Mode::once : Mode::from_then_on;
    bool known_call = false;
    for (std::size_t c = 0; c < faults::k_call_count; ++c) {
        if (faults::call_name(static_cast<Call>(c)) == argv[0]) {
            plan.call = static_cast<Call>(c);
            known_call = true;
        }
    }
    bool known_error = false;
    for (const Fault& fault : k_faults) {
        if (std::strcmp(fault.name, argv[2]) == 0) {
            plan.error = fault.error;
            known_error = true;
        }
    }
    // Exit code 64 for an unknown call or error name or an NTH below 1; NTH 0 would be a plan that
    // never fails.
    if (!known_call || !known_error || plan.nth < 1) {
        std::fprintf(stderr, "fault_suite: --case CALL NTH ERRNO once|on\n");
        return 64;
    }
    // The result is printed directly here, without the report line the forked cases write.
    faults::CaseResult result = faults::run_case(plan);
    std::printf("%s\n", result.failure.empty() ? "ok" : result.failure.c_str());
    return result.failure.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
    // argc 6 is the program name, --case and its four values.
    if (argc == 6 && std::strcmp(argv[1], "--case") == 0)
        return run_one(argv + 2);
    int jobs = 2;
    std::string only;
    // Options are read in pairs; an unknown option skips its value, a trailing lone word is
    // ignored, and a --jobs value below 1 or not a number becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--jobs") == 0)
            jobs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    // With SIGPIPE ignored, a write to a pipe whose reader is gone fails with an error instead of
    // killing the suite.
    std::signal(SIGPIPE, SIG_IGN);

    faults::Counts counts{};
    if (!record_clean_run(counts))
        return 1;

    std::vector<Case> cases;
    for (std::size_t c = 0; c < faults::k_call_count; ++c) {
        Call call = static_cast<Call>(c);
        if (!only.empty() && only != faults::call_name(call))
            continue;
        // A call made 3 times in the clean run gives positions 1 to 3, so 3 × 5 × 2 = 30 cases.
        for (int nth = 1; nth <= counts[c]; ++nth) {
            for (const Fault& fault : k_faults) {
                for (Mode mode : {Mode::once, Mode::from_then_on}) {
                    std::string name = std::string(faults::call_name(call)) + " #" +
                                       std::to_string(nth) + " " + fault.name +
                                       (mode == Mode::once ? " once" : " from then on");
                    // Plan's members are given in the order call, nth, error, mode.
                    cases.push_back(Case{Plan{call, nth, fault.error, mode}, name, {}});
                }
            }
        }
    }
    auto start = std::chrono::steady_clock::now();
    run_all(cases, jobs);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%-10s %6s", "call", "calls");
    for (const Fault& fault : k_faults)
        std::printf("  %-16s", fault.name);
    std::printf("\n");
    int failed_total = 0;
    for (std::size_t c = 0; c < faults::k_call_count; ++c) {
        Call call = static_cast<Call>(c);
        if (!only.empty() && only != faults::call_name(call))
            continue;
        std::printf("%-10s %6d", std::string(faults::call_name(call)).c_str(), counts[c]);
        for (const Fault& fault : k_faults) {
            int total = 0;
            int failed = 0;
            // A cell joins both modes: a call made 3 times shows "6 cases" under each error.
            for (const Case& each : cases) {
                if (each.plan.call == call && each.plan.error == fault.error) {
                    ++total;
                    failed += each.failure.empty() ? 0 : 1;
                }
            }
            // Only calls kept by --only are in the case list, so this sum covers every case run.
            failed_total += failed;
            char cell[40];
            std::snprintf(cell, sizeof cell, "%d cases, %d failed", total, failed);
            std::printf("  %-16s", cell);
        }
        std::printf("\n");
    }
    std::printf("%zu cases in %.0f s, %d failed\n", cases.size(), seconds, failed_total);
    // At most 40 failures are listed; the totals above still count all of them.
    int shown = 0;
    for (const Case& each : cases) {
        if (!each.failure.empty() && shown++ < 40)
            std::printf("FAILED %s: %s\n", each.name.c_str(), each.failure.c_str());
    }
    return failed_total == 0 ? 0 : 1;
}
