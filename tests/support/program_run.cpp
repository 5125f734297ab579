// Child processes run to their end, their input written and both outputs read together.
#include "tests/support/program_run.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace test_support {

using Clock = std::chrono::steady_clock;

ProgramRun run(Launch launch, const std::optional<std::string>& input,
               std::chrono::milliseconds deadline) {
    if (launch.in.kind == Stream::Kind::inherit)
        launch.in = input ? Stream::pipe() : Stream::null();
    if (launch.out.kind == Stream::Kind::inherit)
        launch.out = Stream::pipe();
    if (launch.err.kind == Stream::Kind::inherit)
        launch.err = Stream::pipe();
    ProgramRun run;
    ChildProcess child;
    run.start_error = child.start(launch);
    if (!run.start_error.empty())
        return run;
    // Input and both outputs move together, so a child that fills one pipe before it reads
    // or writes another never blocks on it.
    std::size_t written = 0;
    if (input)
        ::fcntl(child.input_fd(), F_SETFL, O_NONBLOCK);
    else
        child.close_input();
    const auto end = Clock::now() + deadline;
    pollfd streams[3] = {{child.output_fd(), POLLIN, 0},
                         {child.error_fd(), POLLIN, 0},
                         {child.input_fd(), POLLOUT, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    while ((streams[0].fd >= 0 || streams[1].fd >= 0) && Clock::now() < end) {
        if (streams[2].fd >= 0 && written == input->size()) {
            child.close_input();
            streams[2].fd = -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (::poll(streams, 3, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0)
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                streams[i].fd = -1; // the child object closes it
        }
        if (streams[2].fd >= 0 && streams[2].revents != 0) {
            // At most PIPE_BUF bytes: the write is whole or refused with EAGAIN.
            const std::string rest = input->substr(written, PIPE_BUF);
            if (child.write_input(rest))
                written += rest.size();
            else if (errno != EAGAIN)
                written = input->size(); // the child stopped reading: it gets no more
        }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    std::optional<ExitStatus> exit = child.wait(std::max(left, std::chrono::milliseconds(0)));
    if (!exit)
        exit = child.stop(SIGKILL);
    run.status = exit->code();
    return run;
}

ForkedRun run_forked(const std::function<int(int report_fd)>& body) {
    ForkedRun run;
    ChildProcess child;
    run.start_error = child.start_forked(body);
    if (!run.start_error.empty())
        return run;
    run.report = child.read_report();
    run.exit = child.stop(0, std::chrono::hours(24));
    return run;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments) {
    Launch launch;
    launch.argv = {program};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    return run(std::move(launch));
}

} // namespace test_support
