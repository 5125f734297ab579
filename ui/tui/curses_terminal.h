// The real terminal, through curses on standard input and output: copies cell grids to the
// screen, reads keys and mouse clicks, and gives the terminal back in its normal state on
// destruction, at exit() and on the signals terminal_signals.h names. Standard error is held back
// while the screen is in use and written out after it is given back, so diagnostics do not
// scribble over the dialog.
#pragma once

#include "ui/tui/curses_api.h"
#include "ui/tui/terminal.h"

#include <array>
#include <memory>

namespace ui::tui {

class CursesTerminal final : public Terminal {
public:
    // Null when standard input or output is not a terminal or the terminal type is unknown.
    static std::unique_ptr<CursesTerminal> open();
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    model::Size size() const override;
    bool underline_shows() const override { return m_underline_shows; }
    void show(const CellGrid& grid) override;
    // Blocks for a key, a click or a resize; closed once standard input has gone.
    TerminalEvent next_event() override;

private:
    CursesTerminal() = default;
    void choose_attributes();
    int read_code(int timeout_ms);
    bool input_gone() const;

    // The attributes (colour pair included) of each Look, in the order of its values.
    std::array<attr_t, look_count> m_looks{};
    bool m_underline_shows = true;
    bool m_input_closed = false;
};

// Gives the terminal back (endwin) and releases held standard error. Idempotent; safe to call
// from an exit handler or a signal handler.
void restore_terminal();

} // namespace ui::tui
