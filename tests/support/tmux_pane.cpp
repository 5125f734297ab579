// A tmux pane driven through the tmux command line.
#include "tests/support/tmux_pane.h"

#include "tests/support/program_run.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace test_support {

namespace {

// This is the pause between polls in eventually, so the default 20 s deadline allows about 400
// checks.
constexpr auto poll_interval = std::chrono::milliseconds(50);

// One byte a column: each UTF-8 sequence becomes '#'.
std::string one_byte_a_column(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 are kept, lead bytes (0xC0 and up) become '#', and continuation bytes
        // (0x80 to 0xBF) are dropped, so each UTF-8 sequence counts as one column: "a", E2 94 80,
        // "b" becomes "a#b".
        if (byte < 0x80)
            out += c;
        else if (byte >= 0xC0)
            out += '#';
    }
    return out;
}

} // namespace

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // done is tried before the clock is read, so it runs at least once even with a zero deadline,
    // and a success at the deadline itself still counts.
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

bool tmux_available() {
    Launch version;
    version.argv = {"tmux", "-V"};
    // Only the exit status matters here; whatever tmux prints is captured and thrown away.
    return run(version).status == 0;
}

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot appear inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

TmuxPane::TmuxPane(int width, int height) {
    // The counter is shared by every pane in the process, so two panes made in one test still get
    // different server sockets.
    static std::atomic<int> counter{0};
    m_socket = "zelt-tmux-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // A server started from inside another tmux must not think it is nested.
    unsetenv("TMUX");
    // The session command sets PS1 before exec'ing /bin/sh, so the pane's shell shows the prompt
    // "pane$ " that the next line waits for.
    tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height),
          "PS1='pane$ ' exec /bin/sh"});
    // A prompt that fails to appear within 20 s is recorded in started() rather than thrown.
    m_started = wait_for_text("pane$", std::chrono::seconds(20));
    // This is asked after the wait, while the server is running; the path is kept so the
    // destructor can unlink the socket file.
    m_socket_path = pane_format("#{socket_path}");
}

TmuxPane::~TmuxPane() {
    tmux({"kill-server"});
    // The server leaves its socket file behind.
    if (!m_socket_path.empty())
        unlink(m_socket_path.c_str());
}

std::string TmuxPane::tmux(const std::vector<std::string>& arguments) {
    Launch launch;
    // -L puts every call on this pane's own server, and -f /dev/null keeps any user tmux
    // configuration out, so key names and screen contents come from tmux's defaults.
    launch.argv = {"tmux", "-L", m_socket, "-f", "/dev/null"};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    // Error text is merged into the returned output, so a failing tmux call shows up in what the
    // caller reads.
    launch.err = Stream::same_as_out();
    return run(launch).out;
}

void TmuxPane::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", "0"};
    // Each element is passed as its own argument, so tmux sees each one as a separate key name.
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

void TmuxPane::type(const std::string& text) {
    // With -l, tmux types the text literally, so "Enter" arrives as five letters rather than as
    // the key.
    tmux({"send-keys", "-t", "0", "-l", text});
}

std::string TmuxPane::screen_text() {
    return one_byte_a_column(tmux({"capture-pane", "-p", "-t", "0"}));
}

std::string TmuxPane::pane_format(const std::string& format) {
    std::string value = tmux({"display-message", "-p", "-t", "0", format});
    // display-message ends its value with a newline; stripping it lets "1\n" compare equal to "1".
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

bool TmuxPane::wait_for(const std::function<bool(const std::string&)>& found,
                        std::chrono::milliseconds deadline) {
    // Each poll captures the screen afresh through tmux.
    return eventually([&] { return found(screen_text()); }, deadline);
}

bool TmuxPane::wait_for_text(const std::string& text, std::chrono::milliseconds deadline) {
    return wait_for([&text](const std::string& s) { return s.find(text) != std::string::npos; },
                    deadline);
}

bool TmuxPane::wait_for_no_text(const std::string& text, std::chrono::milliseconds deadline) {
    // This succeeds at the first poll if the text was never on screen.
    return wait_for([&text](const std::string& s) { return s.find(text) == std::string::npos; },
                    deadline);
}

} // namespace test_support
