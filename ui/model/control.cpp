// Control state queries, template kinds, icons and menus: the small pieces of the model.
#include "ui/model/control.h"
#include "ui/model/input.h"
#include "ui/model/menu.h"
#include "ui/model/window_styles.h"

#include <algorithm>
#include <cctype>

namespace ui::model {

bool Control::visible() const {
    return (style & style::WS_VISIBLE) != 0;
}
bool Control::enabled() const {
    return (style & style::WS_DISABLED) == 0;
}
bool Control::tab_stop() const {
    return (style & style::WS_TABSTOP) != 0;
}

// True only for a push button whose button type bits equal BS_DEFPUSHBUTTON; the Dialog
// constructor takes the first control for which this holds as the default button.
bool Control::default_style() const {
    return kind == ControlKind::push_button &&
           (style & style::BS_TYPEMASK) == style::BS_DEFPUSHBUTTON;
}

// The selection spans the whole text with the caret at its end, so a character typed next into
// this edit box replaces all of it, because edit_key erases a selection before inserting.
void Control::select_all() {
    selection_begin = 0;
    selection_end = text.size();
    caret = text.size();
}

// Leaves an empty selection at the end of the text, so typing appends and nothing is replaced.
void Control::collapse_to_end() {
    caret = text.size();
    selection_begin = selection_end = caret;
}

ControlKind control_kind(std::string_view class_name, std::uint32_t control_style) {
    // Class names compare without case on an uppercased copy; passing each char through unsigned
    // char keeps std::toupper defined for bytes above 127.
    std::string upper(class_name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "BUTTON") {
        // Buttons of any other type bits become ControlKind::other, which Dialog::focusable never
        // accepts, so they never take the focus.
        const auto type = control_style & style::BS_TYPEMASK;
        if (type == style::BS_PUSHBUTTON || type == style::BS_DEFPUSHBUTTON)
            return ControlKind::push_button;
        return ControlKind::other;
    }
    if (upper == "EDIT")
        return ControlKind::edit;
    // A STATIC control with type bits other than icon, left, centre or right falls through to
    // ControlKind::other.
    if (upper == "STATIC") {
        const auto type = control_style & style::SS_TYPEMASK;
        if (type == style::SS_ICON)
            return ControlKind::static_icon;
        if (type == style::SS_LEFT || type == style::SS_CENTER || type == style::SS_RIGHT)
            return ControlKind::static_text;
    }
    return ControlKind::other;
}

// Picks the first image whose width equals size, else the narrowest one wider than size, else the
// widest one. For example, with widths 16, 32 and 48, a size of 24 gives 32 and a size of 64 gives
// 48. Returns null only when there are no images.
const IconImage* Icon::best_image(int size) const {
    const IconImage* larger = nullptr;
    const IconImage* largest = nullptr;
    for (const auto& image : images) {
        if (image.width == size)
            return &image;
        if (image.width > size && (larger == nullptr || image.width < larger->width))
            larger = &image;
        if (largest == nullptr || image.width > largest->width)
            largest = &image;
    }
    return larger != nullptr ? larger : largest;
}

// Skips separators and returns the first item with the command; the dialog uses it to switch
// standard system menu items on and off.
MenuItem* Menu::find(unsigned command) {
    for (auto& item : m_items)
        if (!item.separator && item.command == command)
            return &item;
    return nullptr;
}

// Also skips disabled items, so a command chosen from a menu is accepted only while its item is
// enabled.
const MenuItem* Menu::find_enabled(unsigned command) const {
    for (const auto& item : m_items)
        if (!item.separator && item.enabled && item.command == command)
            return &item;
    return nullptr;
}

// Drops each single '&' and turns "&&" into one '&'. For example, "A&&B" gives "A&B" because the
// second '&' is consumed without being appended again. A trailing '&' is dropped, so "X&" gives
// "X".
std::string strip_mnemonic(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&';
            ++i;
            if (i < text.size() && text[i] != '&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// Counts displayed characters until a '&' that is followed by another character that is not '&',
// and returns that count, which is the index of the mnemonic in the stripped text. For example,
// "A&&B&C" displays as "A&BC" and returns 3. Returns -1 when there is no mnemonic, including when
// the only '&' is the last character.
int mnemonic_index(const std::string& text) {
    int visible = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] != '&')
                return visible;
            ++i; // "&&" shows one ampersand
        }
        ++visible;
    }
    return -1;
}

InputEvent InputEvent::key_press(Key key, unsigned modifiers) {
    InputEvent e;
    e.kind = Kind::key;
    e.key = key;
    e.modifiers = modifiers;
    // Only the space key carries a character, so edit_key can insert it; other keys keep the
    // default of InputEvent.
    if (key == Key::space)
        e.character = ' ';
    return e;
}

InputEvent InputEvent::typed(char character) {
    // A typed space becomes Key::space, so handle_key can press a focused button with it; every
    // other character becomes Key::character.
    InputEvent e = key_press(character == ' ' ? Key::space : Key::character);
    e.character = character;
    return e;
}

InputEvent InputEvent::click(int control_id) {
    InputEvent e;
    e.kind = Kind::click;
    e.control_id = control_id;
    return e;
}

InputEvent InputEvent::focus_on(int control_id) {
    InputEvent e;
    e.kind = Kind::focus;
    e.control_id = control_id;
    return e;
}

InputEvent InputEvent::text_edited(int control_id, std::string text) {
    InputEvent e;
    e.kind = Kind::set_text;
    e.control_id = control_id;
    e.text = std::move(text);
    return e;
}

InputEvent InputEvent::close() {
    InputEvent e;
    e.kind = Kind::close_box;
    return e;
}

InputEvent InputEvent::open_system_menu() {
    InputEvent e;
    e.kind = Kind::system_menu;
    return e;
}

InputEvent InputEvent::sys_command(unsigned command) {
    InputEvent e;
    e.kind = Kind::system_command;
    e.command = command;
    return e;
}

InputEvent InputEvent::input_closed() {
    // Front ends keep returning this event once input is gone for good.
    return InputEvent{};
}

} // namespace ui::model
