// The tracer behind system_calls_per_run: PTRACE_SYSCALL stops, told apart by
// PTRACE_GET_SYSCALL_INFO, so no seccomp filter and no outside tool are needed.
#include "bench/comparison/syscall_count.h"

#include <csignal>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace comparison {
namespace {

// A getpriority call with this "which" fails harmlessly and marks the start and the end.
constexpr long k_marker = 0x5a17;

void mark() {
    // Its result is ignored; only the call entry matters to the tracer.
    syscall(SYS_getpriority, k_marker, 0);
}

// The child stops itself right after asking to be traced, so the parent can set options before any
// work runs. The first run warms up and falls before the first marker; the `runs` counted runs lie
// between the two markers. Exit status 0 tells the parent the child reached the end, and 2 tells
// it tracing was refused.
[[noreturn]] void run_traced(const std::function<void()>& work, int runs) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(2);
    raise(SIGSTOP);
    work();
    mark();
    for (int i = 0; i < runs; ++i)
        work();
    mark();
    _exit(0);
}

// Only an entry stop counts, so each marker call is seen once and not again at its exit.
bool is_marker(const __ptrace_syscall_info& info) {
    return info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_getpriority &&
           static_cast<long>(info.entry.args[0]) == k_marker;
}

} // namespace

std::optional<double> system_calls_per_run(const std::function<void()>& work, int runs) {
    pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
        run_traced(work, runs);

    int status = 0;
    // The first stop must be the child's own SIGSTOP; otherwise the child is killed and reaped.
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return std::nullopt;
    }
    // TRACESYSGOOD sets bit 0x80 on system-call stops so they can be told from real SIGTRAPs.
    // EXITKILL ends the child if the tracer dies.
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int markers = 0;
    long counted = 0;
    int pass_signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(pass_signal))) != 0)
            break;
        pass_signal = 0;
        if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        // Any other stop is a signal, which is handed back to the child on the next resume.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <=
            0)
            continue;
        // Only entries between the first and second marker are counted, so the warm-up run, the
        // second marker itself and the final exit are left out.
        if (is_marker(info))
            ++markers;
        else if (markers == 1 && info.op == PTRACE_SYSCALL_INFO_ENTRY)
            ++counted;
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // A result needs both markers and a clean exit, and the count is divided by `runs`. For
    // example, 400 entries over 100 runs give 4.0.
    if (markers != 2 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return static_cast<double>(counted) / runs;
}

} // namespace comparison
