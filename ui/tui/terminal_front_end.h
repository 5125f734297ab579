// The terminal front end: shows the stack of modal dialogs centred in the terminal with a message
// line and a key-hint line below them, turns keys and mouse clicks into dialog input, and runs
// message boxes and the system menu as popups. It paints whole screens into a cell grid and hands
// them to a Terminal, so the same code runs on curses and, in tests, in memory.
#pragma once

#include "ui/model/front_end.h"
#include "ui/model/menu.h"
#include "ui/tui/cell_grid.h"
#include "ui/tui/cell_layout.h"
#include "ui/tui/terminal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::tui {

class TerminalFrontEnd final : public FrontEnd {
public:
    explicit TerminalFrontEnd(std::unique_ptr<Terminal> terminal);
    ~TerminalFrontEnd() override;

    const char* name() const override { return "terminal"; }
    model::BaseUnits base_units(const model::FontSpec& font) override;
    void open_view(model::Dialog& dialog) override;
    void close_view(model::Dialog& dialog) override;
    void present(model::Dialog& dialog) override;
    // While the terminal is too small to show the dialogs, every key but Escape is dropped, and
    // so are clicks: nothing acts unseen. Enter and a click restore a minimised dialog.
    model::InputEvent wait_input(model::Dialog& dialog) override;
    int message_box(model::Dialog* owner, const std::string& text, const std::string& caption,
                    unsigned type) override;
    unsigned track_system_menu(model::Dialog& dialog) override;
    // Shown on the message line below the dialogs from the next paint on, until the next notice.
    void show_notice(const std::string& text, int control_id) override;

private:
    struct View {
        model::Dialog* dialog = nullptr;
        CellLayout layout;   // computed when the view opens
        model::Point offset; // moved by the user from the centre
        model::Point origin; // where it was last drawn
    };
    // Something drawn over the dialogs: a message box or a menu, with the keys it takes.
    struct Overlay {
        std::function<std::optional<model::Rect>(model::Size terminal)> place;
        std::function<void(CellGrid& grid, model::Rect cells)> paint;
        std::vector<std::string> hints;
        model::Rect cells; // where it was last drawn
    };

    void redraw();
    std::vector<std::string> key_hints() const;
    View* find_view(const model::Dialog& dialog);
    // The next key or click, redrawing on resize and dropping what may not act while the
    // dialogs are hidden; closed once input has gone.
    TerminalEvent next_input();
    std::optional<model::InputEvent> dialog_click(View& view, const TerminalEvent& click);
    model::Rect icon_bar_of(const View& view) const;
    std::optional<model::Rect> place_menu(const View& view, model::Size menu,
                                          model::Size terminal) const;
    // Runs the open system menu until a command is chosen; 0 when the menu closes without one.
    // `selected` is the highlighted row, which the menu's painter shows.
    unsigned choose_menu_command(const std::vector<model::MenuItem>& items, int& selected);
    void run_move(View& view);

    std::unique_ptr<Terminal> m_terminal;
    std::vector<View> m_views;
    std::vector<Overlay> m_overlays;
    std::string m_notice;
    int m_area_height = 0; // rows above the message and key-hint lines, at the last redraw
    bool m_hidden = false; // the last redraw found the terminal too small for the dialogs
    bool m_moving = false;
    bool m_input_closed = false;
};

} // namespace ui::tui
