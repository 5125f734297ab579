// Whole terminal screens of Zelt GUI, in memory: the start screen, focus moves, the integer
// prompt, the system menu, the About box, minimised and restored, a terminal too small, and the
// message line of the port diagnostics.
#include "tests/ui/tui/terminal_screen_fixture.h"

#include "tests/support/device_holder.h"
#include "tests/support/mapped_pty.h"
#include "platform/port_info/open_report.h"
#include "app/ProbeDlg.h"
#include "app/resource.h"
#include "ui/model/modal_loop.h"
#include "ui/tui/screen_painter.h"

#include <unistd.h>

#include <functional>

namespace ui::tui::test {
namespace {

using model::Key;
using model::Point;
namespace modifier = model::modifier;

// The default 64x18 start screen: row 0 empty, the frame on rows 1 to 15 and columns 9 to 53 (the
// 45x15 the dialog needs), row 16 free for the message line, key hints on row 17; < > mark OK,
// where the focus starts.
const std::string start_screen = R"(

         ┌────────────── Zelt GUI ────────────────[x]┐
         │                                           │
         │  Status:  Enter a port number  < OK >     │
         │                                           │
         │  Port #                                   │
         │                                           │
         │  5     [ Open Port ] Select and Open Port │
         │                                           │
         │                                           │
         │  [ Read Binary ]                          │
         │                                           │
         │                                           │
         │  [ Read ASCII ]                           │
         │                                           │
         └───────────────────────────────────────────┘

Tab/Shift+Tab move  Enter presses  F10 menu  Esc closes
)";

TEST_F(TerminalScreenTest, StartScreen) {
    expect_screen("start", start_screen);
    // Both checks run against the first screen shown, one after the other, before any key arrives.
    terminal().then([](const CellGrid& screen) {
        // The focus starts on OK, the first tab stop; the cursor rests on its label, hidden.
        EXPECT_EQ(screen.at(screen.cursor()).character, 'O');
        EXPECT_EQ(screen.at({screen.cursor().x + 1, screen.cursor().y}).character, 'K');
        EXPECT_FALSE(screen.cursor_visible());
    });
    // Only checks are queued, so once they run the script is used up, input closes and the dialog
    // ends as a cancel.
    EXPECT_EQ(run_main_dialog(), model::msg::dialog_cancel);
}

TEST_F(TerminalScreenTest, TabToOpenPortMovesTheDefaultMarks) {
    // From OK the first Tab reaches Open Port; the < > marks move to it and OK goes back to [ ].
    terminal().press(Key::tab);
    expect_screen("focus on Open Port", R"(

         ┌────────────── Zelt GUI ────────────────[x]┐
         │                                           │
         │  Status:  Enter a port number  [ OK ]     │
         │                                           │
         │  Port #                                   │
         │                                           │
         │  5     < Open Port > Select and Open Port │
         │                                           │
         │                                           │
         │  [ Read Binary ]                          │
         │                                           │
         │                                           │
         │  [ Read ASCII ]                           │
         │                                           │
         └───────────────────────────────────────────┘

Tab/Shift+Tab move  Enter presses  F10 menu  Esc closes
)");
    run_main_dialog();
}

TEST_F(TerminalScreenTest, LettersInThePortFieldThenOpenPortPromptForAnInteger) {
    // Two Tabs go OK, Open Port, port field; the golden shows abc alone, so the typed letters
    // replaced the 5.
    terminal().press(Key::tab);
    terminal().press(Key::tab);
    terminal().type("abc");
    // Shift+Tab goes back to Open Port and Enter presses it; the non-integer port brings up a
    // message box over the dialog, whose single hint replaces the dialog's.
    terminal().press(Key::tab, modifier::shift);
    terminal().press(Key::enter);
    expect_screen("integer prompt", R"(

         ┌────────────── Zelt GUI ────────────────[x]┐
         │                                           │
         │  Status:  Enter a port number  [ OK ]     │
         │                                           │
         │  Port #                                   │
         │       ┌──────────────────────────┐        │
         │  abc  │ Please enter an integer. │en Port │
         │       │                          │        │
         │       │          < OK >          │        │
         │  [ Rea└──────────────────────────┘        │
         │                                           │
         │                                           │
         │  [ Read ASCII ]                           │
         │                                           │
         └───────────────────────────────────────────┘

Enter closes
)");
    run_main_dialog();
}

TEST_F(TerminalScreenTest, SystemMenuOffersAboutWhichOpensTheAboutBox) {
    // F10 opens the system menu, drawn at (10, 2) over the dialog's left part.
    terminal().press(Key::f10);
    expect_screen("system menu", R"(

         ┌────────────── Zelt GUI ────────────────[x]┐
         │┌───────────────────┐                      │
         ││ Restore           │rt number  [ OK ]     │
         ││ Move              │                      │
         ││ Minimize          │                      │
         │├───────────────────┤                      │
         ││ Close             │ Select and Open Port │
         │├───────────────────┤                      │
         ││ About Zelt GUI... │                      │
         │└───────────────────┘                      │
         │                                           │
         │                                           │
         │  [ Read ASCII ]                           │
         │                                           │
         └───────────────────────────────────────────┘

Up/Down choose  Enter selects  Esc closes
)");
    // The selection starts on Move (Restore is greyed); Up wraps round to the last entry.
    terminal().press(Key::up);
    // Up from Move wraps to About Zelt GUI..., and Enter opens the About box over the dialog.
    terminal().press(Key::enter);
    expect_screen("About box", R"(

         ┌────────────── Zelt GUI ────────────────[x]┐
         │                                           │
         │  Status:  Enter a port number  [ OK ]     │
 ┌─────────────────── About Zelt GUI ─────────────────────[x]┐
 │                                                           │
 │          Zelt GUI Version 1.0                  < OK >     │
 │                                                           │
 │   [*]    Copyright (C) 2026                               │
 │                                                           │
 │                                                           │
 │                                                           │
 └───────────────────────────────────────────────────────────┘
         │  [ Read ASCII ]                           │
         │                                           │
         └───────────────────────────────────────────┘

Tab/Shift+Tab move  Enter presses  F10 menu  Esc closes
)");
    // Enter presses the About box's OK, and the main dialog shows exactly as it started.
    terminal().press(Key::enter);
    expect_screen("back from About", start_screen);
    run_main_dialog();
}

TEST_F(TerminalScreenTest, MinimisedDialogComesBackWithEnterOrAClick) {
    terminal().press(Key::f10);
    // n is Minimize's mnemonic: the dialog shrinks to a bar on row 16 above its own hints, and the
    // rest of the screen is blank.
    terminal().type("n");
    expect_screen("minimised", R"(
















 [*] Zelt GUI [x]
Enter restores  F10 menu  Esc closes
)");
    terminal().press(Key::enter);
    expect_screen("restored by Enter", start_screen);
    terminal().press(Key::f10);
    terminal().type("n");
    // Column 3 of row 16 is the closing bracket of the bar's [*], so a click there restores the
    // dialog.
    terminal().click({3, 16});
    expect_screen("restored by a click", start_screen);
    run_main_dialog();
}

// Ends the minimised dialog with `end`; a step left after it must never be reached.
void expect_minimised_dialog_ends(MemoryTerminal& terminal,
                                  const std::function<void(MemoryTerminal&)>& end) {
    // The then step after end runs only if the dialog keeps asking for events, so a dialog that
    // ended leaves it in the script.
    terminal.press(Key::f10);
    terminal.type("n");
    end(terminal);
    terminal.then([](const CellGrid& screen) {
        ADD_FAILURE() << "the minimised dialog is still there:" << shown(screen);
    });
    // DoModal is called directly because run_main_dialog expects the script to be used up, which
    // is the opposite of what this helper checks.
    CProbeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(terminal.script_done());
}

TEST_F(TerminalScreenTest, MinimisedDialogEndsWithEscape) {
    expect_minimised_dialog_ends(terminal(), [](MemoryTerminal& t) { t.press(Key::escape); });
}

// Column 14 of row 16 is the opening bracket of the bar's [x].
TEST_F(TerminalScreenTest, MinimisedDialogEndsWithItsCloseBox) {
    // " [*] Zelt GUI [x]" on the row above the key hints.
    expect_minimised_dialog_ends(terminal(), [](MemoryTerminal& t) { t.click({14, 16}); });
}

TEST_F(TerminalScreenTest, TooSmallShowsTheSizeNeededAndTakesNoKeysButEscape) {
    // 30x10 is below the dialog's 45x15, so only the notice shows, on two rows as in the two_lines
    // case of TooSmallNoticeTest.
    terminal().resize({30, 10});
    expect_screen("too small", R"(
Terminal too small:
needs 45x15, has 30x10








)");
    // Typed blind, these would open COM7.
    terminal().press(Key::tab);
    terminal().press(Key::tab);
    terminal().type("7");
    terminal().press(Key::tab, modifier::shift);
    terminal().press(Key::enter);
    // The click is dropped like the keys before it.
    terminal().click({5, 5});
    // Back at 64x18 the start screen shows again with the port still 5, so none of the blind input
    // reached the dialog.
    terminal().resize({64, 18});
    expect_screen("unchanged once it fits again", start_screen);
    terminal().resize({30, 10});
    // Escape is the one key the notice takes; it ends the dialog as a cancel.
    terminal().press(Key::escape);
    EXPECT_EQ(run_main_dialog(), model::msg::dialog_cancel);
    // The fixture clears reports in its constructor, so any open attempt would have left a line
    // here.
    EXPECT_TRUE(reports().empty()) << "no port was opened";
}

TEST_F(TerminalScreenTest, PortReportShowsOnTheMessageLineUntilTheNextOpen) {
    // act runs before the Tab is delivered, as if the platform had reported a busy port by itself.
    terminal().act([] {
        platform::comm::report_open_outcome(
            "COM5 (/dev/ttyUSB0): \x1b[2Jbusy\tin use by process 4242 (minicom); close it or "
            "choose another port");
    });
    terminal().press(Key::tab);
    // With a message the dialog starts one row higher, on row 0, and the message wraps over rows
    // 15 and 16 at 64 columns; the ESC and the tab in it show as ?, so raw control bytes never
    // reach the terminal.
    expect_screen("message line", R"(
         ┌────────────── Zelt GUI ────────────────[x]┐
         │                                           │
         │  Status:  Enter a port number  [ OK ]     │
         │                                           │
         │  Port #                                   │
         │                                           │
         │  5     < Open Port > Select and Open Port │
         │                                           │
         │                                           │
         │  [ Read Binary ]                          │
         │                                           │
         │                                           │
         │  [ Read ASCII ]                           │
         │                                           │
         └───────────────────────────────────────────┘
COM5 (/dev/ttyUSB0): ?[2Jbusy?in use by process 4242 (minicom);
close it or choose another port
Tab/Shift+Tab move  Enter presses  F10 menu  Esc closes
)");
    // An empty outcome clears the message line, and the dialog goes back to starting on row 1.
    terminal().act([] { platform::comm::report_open_outcome(""); });
    // Shift+Tab returns the focus to OK, so the screen matches start_screen exactly.
    terminal().press(Key::tab, modifier::shift);
    expect_screen("cleared by a good open", start_screen);
    run_main_dialog();
}

TEST_F(TerminalScreenTest, TabMovesTheFocusAndTheCursorInTemplateOrder) {
    // One key press and what the dialog and screen should show right after it.
    struct Step {
        Key key;
        unsigned modifiers;
        int focus_id;
        bool cursor_shows; // in an edit box
        char at_cursor;    // a button's first letter; 0 for an edit box
    };
    // Tab order as the steps walk it: OK, Open Port, port field, status field, Read Binary, its
    // field, Read ASCII, its field, then round to OK; Shift+Tab walks it backwards.
    const Step steps[] = {
        {Key::tab, modifier::none, IDC_OPEN_PORT, false, 'O'},
        {Key::tab, modifier::none, IDC_PORT, true, 0},
        {Key::tab, modifier::none, IDC_STATUS, true, 0},
        {Key::tab, modifier::none, IDC_READ_BINARY, false, 'R'},
        {Key::tab, modifier::none, IDC_BINARY, true, 0},
        {Key::tab, modifier::none, IDC_READ_ASCII, false, 'R'},
        {Key::tab, modifier::none, IDC_ASCII, true, 0},
        {Key::tab, modifier::none, model::msg::dialog_ok, false, 'O'},
        {Key::tab, modifier::shift, IDC_ASCII, true, 0},
        {Key::tab, modifier::shift, IDC_READ_ASCII, false, 'R'},
    };
    for (const Step& step : steps) {
        terminal().press(step.key, step.modifiers);
        // Each step is captured by value and checked right after its own key, before the next key
        // is delivered.
        terminal().then([step](const CellGrid& screen) {
            SCOPED_TRACE("focus on " + std::to_string(step.focus_id));
            // An ASSERT failure returns from this check only; the script still goes on.
            ASSERT_NE(model::active_dialog(), nullptr);
            EXPECT_EQ(model::active_dialog()->focus_id(), step.focus_id);
            // Edit boxes show the cursor; buttons keep it hidden on their first letter.
            EXPECT_EQ(screen.cursor_visible(), step.cursor_shows);
            if (step.at_cursor != 0) {
                EXPECT_EQ(screen.at(screen.cursor()).character, step.at_cursor);
            }
        });
    }
    run_main_dialog();
}

TEST_F(TerminalScreenTest, ClickPutsTheCaretInAFieldAndTheCloseBoxEndsTheDialog) {
    // The port field's "5" is at column 12 of row 7 on the start screen.
    terminal().click({13, 7});
    terminal().then([](const CellGrid& screen) {
        EXPECT_EQ(model::active_dialog()->focus_id(), IDC_PORT);
        // The click puts the caret after the text instead of selecting it.
        EXPECT_TRUE(screen.cursor_visible());
        // The braced Point is in parentheses because EXPECT_EQ, being a macro, would split its
        // arguments at the comma.
        EXPECT_EQ(screen.cursor(), (Point{13, 7}));
    });
    // Row 1, column 51 is the x of the frame's [x]; the click ends the dialog as a cancel.
    terminal().click({51, 1});
    EXPECT_EQ(run_main_dialog(), model::msg::dialog_cancel);
}

// What the open system menu does with a key or a click, shown by the key hints it leaves: the
// menu still open, closed, moving the dialog (Move, where the selection starts), or minimised.
// The menu is drawn at (10, 2): Restore (greyed) on row 3, Move 4, Minimize 5, a separator 6.
const std::string k_menu_open = "Up/Down choose  Enter selects  Esc closes";
// The hints of the idle dialog, left when the menu closes without a choice.
const std::string k_menu_closed = "Tab/Shift+Tab move  Enter presses  F10 menu  Esc closes";
// The hints while the dialog is being moved, which choosing Move starts.
const std::string k_moving = "Arrows move  Enter places  Esc cancels";
const std::string k_minimised = "Enter restores  F10 menu  Esc closes";

// hints points at one of the k_ strings above, which live at namespace scope for the whole run.
struct MenuCase {
    const char* name;
    std::function<void(MemoryTerminal&)> steps;
    const std::string* hints;
};

class SystemMenuTest : public TerminalScreenTest, public ::testing::WithParamInterface<MenuCase> {};

// F10 opens the menu, the case's steps run, and then row 17's hints tell which state they left.
TEST_P(SystemMenuTest, LeavesTheStateItsKeysSay) {
    terminal().press(Key::f10);
    GetParam().steps(terminal());
    terminal().then([](const CellGrid& screen) {
        EXPECT_EQ(screen.row_text(17), *GetParam().hints) << shown(screen);
    });
    run_main_dialog();
    EXPECT_TRUE(terminal().script_done());
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndClicks, SystemMenuTest,
    ::testing::Values(
        MenuCase{"escape_closes", [](MemoryTerminal& t) { t.press(Key::escape); }, &k_menu_closed},
        MenuCase{"f10_closes", [](MemoryTerminal& t) { t.press(Key::f10); }, &k_menu_closed},
        MenuCase{"alt_space_closes", [](MemoryTerminal& t) { t.press(Key::space, modifier::alt); },
                 &k_menu_closed},
        MenuCase{"enter_chooses_the_selection", [](MemoryTerminal& t) { t.press(Key::enter); },
                 &k_moving},
        MenuCase{"space_chooses_the_selection", [](MemoryTerminal& t) { t.press(Key::space); },
                 &k_moving},
        MenuCase{"down_steps",
                 [](MemoryTerminal& t) {
                     // Down steps from Move to Minimize, so Enter minimises.
                     t.press(Key::down);
                     t.press(Key::enter);
                 },
                 &k_minimised},
        MenuCase{"down_with_shift_steps",
                 [](MemoryTerminal& t) {
                     // Shift does not change what Down does in the menu.
                     t.press(Key::down, modifier::shift);
                     t.press(Key::enter);
                 },
                 &k_minimised},
        MenuCase{"upper_case_mnemonic_chooses", [](MemoryTerminal& t) { t.type("N"); },
                 &k_minimised},
        MenuCase{"greyed_mnemonic_does_nothing", [](MemoryTerminal& t) { t.type("r"); },
                 &k_menu_open},
        MenuCase{"unlisted_key_does_nothing", [](MemoryTerminal& t) { t.press(Key::tab); },
                 &k_menu_open},
        MenuCase{"click_on_a_row_chooses_it",
                 [](MemoryTerminal& t) {
                     // Row 5 is Minimize.
                     t.click({12, 5});
                 },
                 &k_minimised},
        MenuCase{"click_on_a_separator_does_nothing",
                 [](MemoryTerminal& t) {
                     // Row 6 is the separator under Minimize.
                     t.click({12, 6});
                 },
                 &k_menu_open},
        MenuCase{"click_on_a_greyed_row_does_nothing",
                 [](MemoryTerminal& t) {
                     // Row 3 is the greyed Restore.
                     t.click({12, 3});
                 },
                 &k_menu_open},
        MenuCase{"click_on_the_top_edge_does_nothing",
                 [](MemoryTerminal& t) {
                     // Row 2 is the menu's top border, not an entry.
                     t.click({12, 2});
                 },
                 &k_menu_open},
        MenuCase{"click_outside_closes",
                 [](MemoryTerminal& t) {
                     // The menu spans columns 10 to 30 and rows 2 to 11, so (40, 12) is below and
                     // right of it, inside the dialog.
                     t.click({40, 12});
                 },
                 &k_menu_closed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalScreenTest, MoveShiftsTheDialogWithTheArrowKeys) {
    terminal().press(Key::f10);
    // m is Move's mnemonic; moving starts at once with its own hints.
    terminal().type("m");
    terminal().then([](const CellGrid& screen) {
        EXPECT_EQ(screen.row_text(17), "Arrows move  Enter places  Esc cancels");
    });
    // Two Lefts and one Up, then Enter: the frame's top-left corner goes from (9, 1) to (7, 0),
    // one column per Left and one row per Up.
    terminal().press(Key::left);
    terminal().press(Key::left);
    terminal().press(Key::up);
    terminal().press(Key::enter);
    terminal().then([](const CellGrid& screen) {
        EXPECT_EQ(screen.at({7, 0}).line, Line::top_left) << shown(screen);
    });
    // The dialog takes keys again where it now stands.
    terminal().press(Key::tab);
    // Open Port was on row 7 before the move, so row 6 shows the dialog takes input at its new
    // place.
    terminal().then([](const CellGrid& screen) {
        EXPECT_EQ(screen.at(screen.cursor()).character, 'O');
        EXPECT_EQ(screen.cursor().y, 6);
    });
    run_main_dialog();
}

TEST_F(TerminalScreenTest, AFailedOpenShowsItsReasonBelowTheDialog) {
    // Tab to Open Port and Enter tries COM5, whose entry links to the absent device, so the open
    // fails with exactly one report.
    terminal().press(Key::tab);
    terminal().press(Key::enter);
    terminal().then([](const CellGrid& screen) {
        ASSERT_EQ(reports().size(), 1u);
        const std::string& reason = reports().front();
        EXPECT_NE(reason.find("COM5"), std::string::npos) << reason;
        // The status field says COM5:No Port while the reason goes to the message line.
        EXPECT_NE(shown(screen).find("COM5:No Port"), std::string::npos) << shown(screen);
        // The reason starts on the row after the dialog's frame, above the key hints.
        const std::string below = screen.row_text(15);
        // printable renders the reason as the screen does; comparing only the row's length allows
        // for the reason wrapping past row 15.
        EXPECT_EQ(below, printable(reason).substr(0, below.size())) << shown(screen);
        // rfind from position 0 checks that row 17 starts with the hints, so the reason did not
        // push them off.
        EXPECT_EQ(screen.row_text(17).rfind("Tab/Shift+Tab move", 0), 0u) << shown(screen);
    });
    run_main_dialog();
}

TEST_F(TerminalScreenTest, APortOutsideTheRangeSaysWhichPortsOpen) {
    struct Row {
        const char* typed;
        const char* status;
        const char* line;
    };
    // Each value lies outside 1 to 16, including 0 and a negative, and each gives its own status
    // and message.
    const Row rows[] = {
        {"0", "COM0:No Port", "COM0: Zelt GUI opens COM1 to COM16"},
        {"17", "COM17:No Port", "COM17: Zelt GUI opens COM1 to COM16"},
        {"-3", "COM-3:No Port", "COM-3: Zelt GUI opens COM1 to COM16"},
    };
    for (const Row& row : rows) {
        // Into the port field, then Open Port.
        terminal().press(Key::tab);
        terminal().press(Key::tab);
        // End then four Backspaces empties the field whether it holds the starting 5 or a value
        // from an earlier row, at most two characters here.
        terminal().press(Key::end);
        for (int i = 0; i < 4; ++i)
            terminal().press(Key::backspace);
        terminal().type(row.typed);
        terminal().press(Key::tab, modifier::shift);
        // Shift+Tab back to Open Port, and Enter presses it.
        terminal().press(Key::enter);
        terminal().then([row](const CellGrid& screen) {
            SCOPED_TRACE(row.typed);
            EXPECT_NE(shown(screen).find(std::string("Status:  ") + row.status), std::string::npos)
                << shown(screen);
            // The message line, above the key hints.
            EXPECT_EQ(screen.row_text(16), row.line) << shown(screen);
            ASSERT_FALSE(reports().empty());
            // The message line and the last report are the same string, so the range message went
            // through the open report hook.
            EXPECT_EQ(reports().back(), row.line);
        });
        // Shift+Tab from Open Port puts the focus on OK, so the next row's two Tabs reach the port
        // field again.
        terminal().press(Key::tab, modifier::shift);
    }
    run_main_dialog();
}

TEST_F(TerminalScreenTest, AHeldPortNamesTheOtherProcessOnly) {
    test_support::MappedPty pty(5); // COM5 now names this pty
    // DeviceHolder keeps the pty's slave open from a process of its own, whose pid the reason
    // should name.
    test_support::DeviceHolder holder(pty.slave_path());
    ASSERT_TRUE(holder.holding());
    terminal().press(Key::tab);
    terminal().press(Key::enter);
    // holder is captured by reference; the check runs inside run_main_dialog below, while holder
    // still exists.
    terminal().then([&holder](const CellGrid& screen) {
        const std::string text = shown(screen);
        EXPECT_NE(text.find("Status:  COM5:No Port"), std::string::npos) << text;
        // Everything after the last ┘, the frame's bottom-right corner, shows below the dialog;
        // newlines become spaces so a reason wrapped over two rows is searched as one line.
        std::string below = text.substr(text.rfind("┘"));
        std::replace(below.begin(), below.end(), '\n', ' ');
        EXPECT_NE(below.find("in use by PID " + std::to_string(holder.pid()) + " ("),
                  std::string::npos)
            << shown(screen);
        // The test process has the pty open too through MappedPty, yet it must not be named,
        // neither by pid nor as this program.
        EXPECT_EQ(below.find("PID " + std::to_string(getpid())), std::string::npos)
            << shown(screen);
        EXPECT_EQ(below.find("this program"), std::string::npos) << shown(screen);
    });
    run_main_dialog();
}

// The size needed is fixed at 45x15 by the test; terminal is the size on offer and lines the
// notice expected.
struct NoticeCase {
    const char* name;
    model::Size terminal;
    std::vector<std::string> lines;
};

class TooSmallNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(TooSmallNoticeTest, ShowsTheWholeSizeInTheRoomThereIs) {
    // too_small_notice is called directly, the size needed first and the terminal's size second.
    EXPECT_EQ(too_small_notice({45, 15}, GetParam().terminal), GetParam().lines);
}

// At 44x20 the full sentence, 42 characters, fits one row; at 30 columns it breaks after the
// colon; on one row it drops words, down to Needs 45x15 (11 characters) at 12 columns and 45x15
// alone at 5; at 10x8 it wraps word by word, no line over 10 columns.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TooSmallNoticeTest,
    ::testing::Values(
        NoticeCase{"one_line", {44, 20}, {"Terminal too small: needs 45x15, has 44x20"}},
        NoticeCase{"two_lines", {30, 10}, {"Terminal too small:", "needs 45x15, has 30x10"}},
        NoticeCase{"one_short_row", {30, 1}, {"Too small: needs 45x15"}},
        NoticeCase{"narrow_row", {12, 1}, {"Needs 45x15"}},
        NoticeCase{"just_the_size", {5, 1}, {"45x15"}},
        NoticeCase{
            "narrow_and_tall", {10, 8}, {"Terminal", "too small:", "needs", "45x15,", "has 10x8"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ui::tui::test
