// Dialog keyboard and mouse handling: tab order, Enter and Escape, buttons, and edit-box editing.
#include "ui/model/dialog.h"
#include "ui/model/window_styles.h"

namespace ui::model {

void Dialog::press_button(int id) {
    // Every button press goes through the same BN_CLICKED WM_COMMAND path that the program's
    // handlers receive.
    send(msg::WM_COMMAND, make_command_wparam(id, msg::BN_CLICKED), 0);
}

void Dialog::handle_input(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::quit:
        // Closed like the close box, so the program sees its cancel; ended in any case.
        send(msg::WM_SYSCOMMAND, msg::SC_CLOSE, 0);
        if (!m_ended)
            end(msg::dialog_cancel);
        return;
    case InputEvent::Kind::close_box:
        send(msg::WM_SYSCOMMAND, msg::SC_CLOSE, 0);
        return;
    case InputEvent::Kind::system_menu:
        send(msg::WM_SYSCOMMAND, msg::SC_KEYMENU, ' ');
        return;
    case InputEvent::Kind::system_command:
        send(msg::WM_SYSCOMMAND, event.command, 0);
        return;
    case InputEvent::Kind::focus:
        // Focus given by the front end collapses the selection to the end, whereas tabbing selects
        // all of the text.
        if (set_focus(event.control_id))
            m_controls[m_focus].collapse_to_end();
        return;
    case InputEvent::Kind::set_text:
        // Only edit boxes accept replaced text. The text is stored whole without sending any
        // message, so handlers read it later.
        if (Control* c = find(event.control_id); c != nullptr && c->kind == ControlKind::edit) {
            c->text = event.text;
            c->collapse_to_end();
            invalidate();
        }
        return;
    case InputEvent::Kind::click: {
        const Control* c = find(event.control_id);
        // Clicks are ignored on controls that cannot take the focus and while the dialog is
        // minimised; a button click moves the focus first, then presses.
        if (c == nullptr || !focusable(*c) || m_iconic)
            return;
        set_focus(c->id);
        if (c->is_button())
            press_button(c->id);
        return;
    }
    case InputEvent::Kind::key:
        handle_key(event);
        return;
    }
}

void Dialog::handle_key(const InputEvent& event) {
    const bool alt = (event.modifiers & modifier::alt) != 0;
    // Alt+Space and F10 are checked before the iconic test, so the system menu stays reachable
    // while the dialog is minimised.
    if ((event.key == Key::space && alt) || event.key == Key::f10) {
        send(msg::WM_SYSCOMMAND, msg::SC_KEYMENU, ' ');
        return;
    }
    if (m_iconic) {
        // A minimised dialog takes the system menu, and Escape ends it as when it is shown.
        if (event.key == Key::escape)
            press_button(msg::dialog_cancel);
        return;
    }
    switch (event.key) {
    case Key::tab:
        move_focus((event.modifiers & modifier::shift) != 0 ? TabDirection::backward
                                                            : TabDirection::forward);
        return;
    case Key::enter:
        press_button(enter_target_id());
        return;
    case Key::escape:
        press_button(msg::dialog_cancel);
        return;
    case Key::space:
        // A space on a focused button presses it; otherwise it falls through to the focused edit
        // box as a character.
        if (const Control* c = focused(); c != nullptr && c->is_button()) {
            press_button(c->id);
            return;
        }
        break;
    case Key::character:
    case Key::backspace:
    case Key::delete_forward:
    case Key::left:
    case Key::right:
    case Key::home:
    case Key::end:
    case Key::up:
    case Key::down:
    case Key::f10:
        break;
    }
    // Keys not consumed above reach the focused control only when it is an edit box.
    if (m_focus < m_controls.size() && m_controls[m_focus].kind == ControlKind::edit)
        edit_key(m_controls[m_focus], event);
}

void Dialog::edit_key(Control& edit, const InputEvent& event) {
    const bool read_only = (edit.style & style::ES_READONLY) != 0;
    auto erase_selection = [&edit] {
        // Relies on selection_begin not being after selection_end; the caret lands where the
        // selection began.
        edit.text.erase(edit.selection_begin, edit.selection_end - edit.selection_begin);
        edit.caret = edit.selection_begin;
        edit.selection_end = edit.selection_begin;
    };
    // Clamps a caret left past the end of the text before any editing uses it.
    if (edit.caret > edit.text.size())
        edit.caret = edit.text.size();
    switch (event.key) {
    case Key::character:
    case Key::space:
        // Characters typed with Control held, and events carrying no character, leave the text
        // unchanged.
        if (read_only || event.character == 0 || (event.modifiers & modifier::control) != 0)
            return;
        if (edit.has_selection())
            erase_selection();
        edit.text.insert(edit.caret, 1, event.character);
        ++edit.caret;
        break;
    case Key::backspace:
        if (read_only)
            return;
        if (edit.has_selection())
            erase_selection();
        else if (edit.caret > 0)
            edit.text.erase(--edit.caret, 1);
        break;
    case Key::delete_forward:
        if (read_only)
            return;
        if (edit.has_selection())
            erase_selection();
        else if (edit.caret < edit.text.size())
            edit.text.erase(edit.caret, 1);
        break;
    case Key::left:
        if (edit.caret > 0)
            --edit.caret;
        break;
    case Key::right:
        if (edit.caret < edit.text.size())
            ++edit.caret;
        break;
    case Key::home:
        edit.caret = 0;
        break;
    case Key::end:
        edit.caret = edit.text.size();
        break;
    case Key::tab:
    case Key::enter:
    case Key::escape:
    case Key::up:
    case Key::down:
    case Key::f10:
        // Keys the edit box does not use return without collapsing the selection or repainting.
        return;
    }
    // Every handled key collapses the selection onto the caret. For example, Left after select_all
    // on "abc" leaves the caret at 2 with no selection.
    edit.selection_begin = edit.selection_end = edit.caret;
    invalidate();
}

} // namespace ui::model
