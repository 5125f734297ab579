// Curses set-up and tear-down, copying grids to the screen, reading input, and the hold on
// standard error.
#include "ui/tui/curses_terminal.h"
#include "ui/tui/key_decoder.h"
#include "ui/tui/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ui::tui {

namespace {

// How long curses waits after ESC for the rest of a key sequence before it reports a lone Escape.
constexpr int escape_delay_ms = 25;
// Consecutive failed reads after which input counts as gone even without a hang-up.
constexpr int failed_reads_limit = 100;

SCREEN* s_screen = nullptr;
// volatile sig_atomic_t because restore_terminal tests and clears it, and that path also runs from
// signal handlers, as release_stderr notes.
volatile std::sig_atomic_t s_in_curses = 0;
int s_real_stderr = -1; // the terminal, while standard error is held
int s_held_stderr = -1; // where standard error goes meanwhile

// Standard error is held only when it is a terminal: while curses draws, its writes go to an
// anonymous memory file and are replayed on release.
void hold_stderr() {
    if (isatty(STDERR_FILENO) == 0)
        return;
    // On failure standard error is left as it was.
    const int held = memfd_create("held-stderr", MFD_CLOEXEC);
    if (held < 0)
        return;
    // The terminal is kept on a descriptor of 3 or above with close-on-exec, so child processes do
    // not inherit it.
    const int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // If either step fails, the new descriptors are closed and standard error still goes to the
    // terminal.
    if (real < 0 || dup2(held, STDERR_FILENO) < 0) {
        if (real >= 0)
            close(real);
        close(held);
        return;
    }
    s_real_stderr = real;
    s_held_stderr = held;
}

// Only async-signal-safe calls: this runs from signal handlers too.
void release_stderr() {
    if (s_held_stderr < 0)
        return;
    // Standard error points back at the terminal first, so the replayed text reaches it.
    dup2(s_real_stderr, STDERR_FILENO);
    // The memory file shared its offset with standard error while held, so it stands at the end;
    // rewinding replays from the first byte.
    lseek(s_held_stderr, 0, SEEK_SET);
    char buffer[512];
    for (;;) {
        const ssize_t got = read(s_held_stderr, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote =
                write(STDERR_FILENO, buffer + done, static_cast<size_t>(got - done));
            // An interrupted write is retried; any other failure drops the rest of this buffer,
            // but reading goes on.
            if (wrote <= 0 && errno != EINTR)
                break;
            done += wrote > 0 ? wrote : 0;
        }
    }
    close(s_held_stderr);
    close(s_real_stderr);
    // Reset so that later calls return at once.
    s_held_stderr = s_real_stderr = -1;
}

chtype line_character(Line line) {
    switch (line) {
    case Line::horizontal:
        return ACS_HLINE;
    case Line::vertical:
        return ACS_VLINE;
    case Line::top_left:
        return ACS_ULCORNER;
    case Line::top_right:
        return ACS_URCORNER;
    case Line::bottom_left:
        return ACS_LLCORNER;
    case Line::bottom_right:
        return ACS_LRCORNER;
    case Line::left_tee:
        return ACS_LTEE;
    case Line::right_tee:
        return ACS_RTEE;
    case Line::none:
        break;
    }
    // Line::none gives a blank, as in the grid's text form.
    return ' ';
}

} // namespace

void restore_terminal() {
    if (s_in_curses == 0)
        return;
    // The flag is cleared before endwin, so a second call that arrives while curses is being ended
    // returns at once.
    s_in_curses = 0;
    endwin();
    release_stderr();
}

std::unique_ptr<CursesTerminal> CursesTerminal::open() {
    // Only one screen at a time, and only when standard input and standard output are both
    // terminals.
    if (s_screen != nullptr || isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
        return nullptr;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        return nullptr;
    set_escdelay(escape_delay_ms);
    // newterm, unlike initscr, returns null for an unusable TERM instead of ending the program.
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr)
        return nullptr;
    s_screen = screen;
    set_term(screen);
    install_restore_handlers();
    s_in_curses = 1;
    hold_stderr();

    // cbreak, not raw: Ctrl+C still raises SIGINT, whose handler gives the terminal back.
    cbreak();
    noecho();
    // With nonl, Enter arrives as '\r' instead of being turned into '\n'.
    nonl();
    // With intrflush off, an interrupt key does not throw away output that curses has queued.
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // Draw everything asked for even when keys are waiting: a handler's text must show.
    typeahead(-1);
    // Only presses and clicks of the left and right buttons are reported; mouseinterval(0) turns
    // off click detection, so a press arrives at once.
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED, nullptr);
    mouseinterval(0);

    std::unique_ptr<CursesTerminal> terminal(new CursesTerminal());
    terminal->choose_attributes();
    return terminal;
}

CursesTerminal::~CursesTerminal() {
    restore_terminal();
    remove_restore_handlers();
    if (s_screen != nullptr) {
        delscreen(s_screen);
        s_screen = nullptr;
    }
}

void CursesTerminal::choose_attributes() {
    auto set = [this](Look look, attr_t attributes) {
        m_looks[static_cast<std::size_t>(look)] = attributes;
    };
    set(Look::blank, A_NORMAL);
    set(Look::frame, A_NORMAL);
    set(Look::caption, A_BOLD);
    set(Look::text, A_NORMAL);
    set(Look::field, A_UNDERLINE);
    set(Look::field_focused, A_REVERSE);
    set(Look::field_selected, A_UNDERLINE | A_BOLD);
    set(Look::button, A_NORMAL);
    set(Look::button_default, A_BOLD);
    set(Look::focused, A_REVERSE | A_BOLD);
    set(Look::disabled, A_DIM);
    set(Look::message, A_BOLD);
    set(Look::hint, A_DIM);
    // Records whether the terminal can draw underline at all.
    m_underline_shows = (termattrs() & A_UNDERLINE) != 0;
    if (!has_colors() || start_color() == ERR)
        return;
    // -1 keeps the terminal's own background where use_default_colors works; otherwise the
    // background is black.
    const short background = use_default_colors() == OK ? -1 : COLOR_BLACK;
    constexpr short accent_pair = 1;
    constexpr short focus_pair = 2;
    init_pair(accent_pair, COLOR_CYAN, background);
    init_pair(focus_pair, COLOR_BLACK, COLOR_CYAN);
    set(Look::frame, COLOR_PAIR(accent_pair));
    set(Look::caption, COLOR_PAIR(accent_pair) | A_BOLD);
    set(Look::message, COLOR_PAIR(accent_pair) | A_BOLD);
    set(Look::focused, COLOR_PAIR(focus_pair) | A_BOLD);
    set(Look::field_focused, COLOR_PAIR(focus_pair));
    set(Look::field_selected, A_REVERSE);
}

model::Size CursesTerminal::size() const {
    return {getmaxx(stdscr), getmaxy(stdscr)};
}

void CursesTerminal::show(const CellGrid& grid) {
    const model::Size shown = grid.size();
    // werase clears only curses' copy of the screen; wrefresh then sends just the differences, and
    // everything outside the grid shows blank.
    werase(stdscr);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const Cell& cell = grid.at({x, y});
            attr_t attributes = m_looks[static_cast<std::size_t>(cell.look)];
            if (cell.underline)
                attributes |= A_UNDERLINE;
            // The byte goes through unsigned char so that a high byte cannot sign-extend into the
            // attribute bits of the chtype.
            const chtype character = cell.line != Line::none
                                         ? line_character(cell.line)
                                         : static_cast<unsigned char>(cell.character);
            // The last cell of the screen reports an error for the cursor it cannot advance;
            // the character is there all the same.
            mvwaddch(stdscr, y, x, character | attributes);
        }
    }
    // The cursor is hidden unless the grid asks for it, and is moved to the grid's cursor cell
    // before the refresh.
    curs_set(grid.cursor_visible() ? 1 : 0);
    wmove(stdscr, grid.cursor().y, grid.cursor().x);
    wrefresh(stdscr);
}

int CursesTerminal::read_code(int timeout_ms) {
    // A negative timeout waits for a key; zero returns ERR at once when nothing is waiting.
    wtimeout(stdscr, timeout_ms);
    return wgetch(stdscr);
}

bool CursesTerminal::input_gone() const {
    // A zero timeout only inspects the descriptor: a hang-up, an error or a closed descriptor
    // counts as gone, and so does a poll failure other than EINTR.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) < 0)
        return errno != EINTR;
    return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

TerminalEvent CursesTerminal::next_event() {
    // Counts consecutive none results; any other result resets it at the bottom of the loop, while
    // the continue below skips that reset.
    int failed_reads = 0;
    const KeyReader reader = [this](int timeout_ms) { return read_code(timeout_ms); };
    while (!m_input_closed) {
        // With a timeout of -1 the read waits for input, so a none result is treated as a failed
        // read.
        const DecodedKey key = read_key(reader, -1);
        switch (key.kind) {
        case DecodedKey::Kind::event:
            return TerminalEvent::key_press(key.event);
        case DecodedKey::Kind::resize:
            return TerminalEvent::resized();
        case DecodedKey::Kind::mouse: {
            MEVENT mouse{};
            // A mouse code with no event to fetch is skipped like an ignored key, and so are
            // events from other buttons.
            if (getmouse(&mouse) != OK)
                break;
            if ((mouse.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0)
                return TerminalEvent::click({mouse.x, mouse.y}, MouseButton::left);
            if ((mouse.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) != 0)
                return TerminalEvent::click({mouse.x, mouse.y}, MouseButton::right);
            break;
        }
        case DecodedKey::Kind::ignored:
            break;
        case DecodedKey::Kind::none:
            if (input_gone() || ++failed_reads >= failed_reads_limit)
                m_input_closed = true;
            continue;
        }
        failed_reads = 0;
    }
    // Once input is closed, every later call returns input_closed at once without reading.
    return TerminalEvent::input_closed();
}

} // namespace ui::tui
