// Dialog construction, focus, messages and their default handling, painting and the system menu.
#include "ui/model/dialog.h"
#include "ui/model/front_end.h"
#include "ui/model/window_styles.h"

#include <charconv>
#include <string>

namespace ui::model {

namespace {

// The whole text must parse as a decimal int. For example, "101" gives 101, while "101x", an empty
// text or a value that does not fit all give 0.
int icon_id_of(std::string_view text) {
    // The resource compiler stores an icon control's resource as its decimal id.
    int id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() ? id : 0;
}

} // namespace

Dialog::Dialog(const DialogTemplate& t, const IconLookup& icons)
    : m_template_id(t.id), m_caption(t.caption), m_size(t.size), m_font(t.font), m_style(t.style),
      m_ex_style(t.ex_style) {
    // Reserving exactly the template's count keeps every Control pointer valid, because nothing is
    // appended after construction.
    m_controls.reserve(t.controls.size());
    bool default_found = false;
    for (const auto& ct : t.controls) {
        Control c;
        c.kind = control_kind(ct.class_name, ct.style);
        c.id = ct.id;
        c.class_name = ct.class_name;
        c.rect = ct.rect;
        c.style = ct.style;
        c.ex_style = ct.ex_style;
        // Icon controls get their icon through the lookup instead of a text; with an empty lookup
        // the icon stays unset.
        if (c.kind == ControlKind::static_icon) {
            if (icons)
                c.icon = icons(icon_id_of(ct.text));
        } else {
            c.text = ct.text;
        }
        // Every control starts with its caret and an empty selection at the end of its text.
        c.collapse_to_end();
        // Only the first BS_DEFPUSHBUTTON control sets the default id; without one, m_default_id
        // keeps its IDOK initialiser.
        if (c.default_style() && !default_found) {
            m_default_id = c.id;
            default_found = true;
        }
        m_controls.push_back(std::move(c));
    }
    // Builds the standard system menu, or leaves it empty when the style has no WS_SYSMENU.
    revert_system_menu();
}

void Dialog::set_caption(std::string caption) {
    m_caption = std::move(caption);
    invalidate();
}

BaseUnits Dialog::base_units() const {
    return m_front_end != nullptr ? m_front_end->base_units(m_font) : BaseUnits{};
}

Rect Dialog::client_rect() const {
    const Size pixels = to_pixels(m_size, base_units());
    return {0, 0, pixels.width, pixels.height};
}

Control* Dialog::find(int id) {
    for (auto& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const Control* Dialog::find(int id) const {
    // The non-const find does not modify anything, so the const overload reuses it.
    return const_cast<Dialog*>(this)->find(id);
}

std::string Dialog::text(int id) const {
    const Control* c = find(id);
    return c != nullptr ? c->text : std::string();
}

bool Dialog::set_text(int id, std::string text) {
    Control* c = find(id);
    if (c == nullptr)
        return false;
    // The text is only marked for repaint here; it appears on screen at the next update_window or
    // modal-loop paint.
    c->text = std::move(text);
    c->collapse_to_end();
    invalidate();
    return true;
}

bool Dialog::focusable(const Control& c) const {
    return c.visible() && c.enabled() &&
           (c.kind == ControlKind::push_button || c.kind == ControlKind::edit);
}

const Control* Dialog::focused() const {
    // npos is never below the size, so "no focus" reads as null.
    return m_focus < m_controls.size() ? &m_controls[m_focus] : nullptr;
}

int Dialog::focus_id() const {
    const Control* c = focused();
    return c != nullptr ? c->id : 0;
}

// Accepts only a visible, enabled push button or edit box and ignores WS_TABSTOP. On failure the
// focus stays where it was, and unlike tabbing it leaves the selection alone.
bool Dialog::set_focus(int id) {
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (m_controls[i].id == id && focusable(m_controls[i])) {
            m_focus = i;
            invalidate();
            return true;
        }
    }
    return false;
}

void Dialog::focus_first_tab_stop() {
    // Resetting to npos makes the forward step start its search at index 0.
    m_focus = npos;
    move_focus(TabDirection::forward);
}

// Steps with wrap-around and checks each control at most once, stopping at the first tab stop that
// can take the focus. If none qualifies, the focus is unchanged. For example, with 3 controls and
// the focus on 2, forward checks 0 first, and backward from npos checks 2 first.
void Dialog::move_focus(TabDirection direction) {
    const std::size_t count = m_controls.size();
    if (count == 0)
        return;
    std::size_t i = m_focus;
    for (std::size_t step = 0; step < count; ++step) {
        if (direction == TabDirection::forward)
            i = (i == npos || i + 1 >= count) ? 0 : i + 1;
        else
            i = (i == npos || i == 0) ? count - 1 : i - 1;
        const Control& c = m_controls[i];
        if (c.tab_stop() && focusable(c)) {
            m_focus = i;
            // Tabbing into an edit box selects its text, so typing replaces it.
            if (c.kind == ControlKind::edit)
                m_controls[i].select_all();
            invalidate();
            return;
        }
    }
}

int Dialog::enter_target_id() const {
    const Control* c = focused();
    if (c != nullptr && c->is_button())
        return c->id;
    return m_default_id;
}

std::intptr_t Dialog::send(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    const Message m{message, wparam, lparam};
    // A sink decides how a message is handled; without one, the message gets the default handling
    // here.
    return m_sink != nullptr ? m_sink->window_proc(m) : default_message(m);
}

std::intptr_t Dialog::default_message(const Message& m) {
    switch (m.message) {
    case msg::WM_PAINT:
        // The default paint draws nothing itself: end_paint clears the invalid flag, counts the
        // paint and presents the dialog.
        begin_paint();
        end_paint();
        return 0;
    case msg::WM_CLOSE:
        // Closing is routed as a BN_CLICKED command from the cancel id through send, so the
        // program's handler sees it exactly like a Cancel button press.
        send(msg::WM_COMMAND, make_command_wparam(msg::dialog_cancel, msg::BN_CLICKED), 0);
        return 0;
    case msg::WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND wparam are masked off, as in Windows, before
        // comparing with the SC_ codes.
        switch (static_cast<unsigned>(m.wparam) & 0xFFF0u) {
        case msg::SC_CLOSE:
            send(msg::WM_CLOSE);
            break;
        case msg::SC_MINIMIZE:
            set_iconic(true);
            break;
        case msg::SC_RESTORE:
            set_iconic(false);
            break;
        case msg::SC_KEYMENU:
            track_system_menu();
            break;
        default:
            break; // SC_MOVE and others: the front end moves its window itself
        }
        return 0;
    case msg::WM_SETICON:
        // The icon pointer travels in lparam, and the previous icon is returned as the message
        // result.
        return reinterpret_cast<std::intptr_t>(
            set_icon(m.wparam == msg::ICON_BIG, reinterpret_cast<const Icon*>(m.lparam)));
    case msg::WM_QUERYDRAGICON:
        return 0;
    default:
        return 0;
    }
}

void Dialog::end(int result) {
    m_ended = true;
    m_result = result;
}

void Dialog::update_window() {
    // m_painting stops a WM_PAINT from being sent again while a paint is already in progress.
    if (m_needs_paint && !m_painting)
        send(msg::WM_PAINT);
}

void Dialog::begin_paint() {
    m_painting = true;
    // Icons drawn earlier are forgotten, so painted_icons holds only the current paint's drawings.
    m_painted_icons.clear();
}

void Dialog::draw_icon(const Icon* icon, Point position) {
    m_painted_icons.push_back({icon, position});
}

void Dialog::end_paint() {
    m_painting = false;
    m_needs_paint = false;
    ++m_paint_count;
    // The view is updated synchronously, so new texts are on screen when this call returns.
    if (m_front_end != nullptr)
        m_front_end->present(*this);
}

void Dialog::set_iconic(bool iconic) {
    // A repeated state changes nothing; a change updates the menu items and repaints at once.
    if (m_iconic == iconic)
        return;
    m_iconic = iconic;
    refresh_system_menu_states();
    invalidate();
    update_window();
}

const Icon* Dialog::set_icon(bool big, const Icon* icon) {
    const Icon*& slot = big ? m_big_icon : m_small_icon;
    const Icon* previous = slot;
    slot = icon;
    invalidate();
    return previous;
}

void Dialog::revert_system_menu() {
    // Anything the program appended is discarded before the standard items are rebuilt.
    m_system_menu.clear();
    if (!has_system_menu())
        return;
    m_system_menu.append({false, msg::SC_RESTORE, "&Restore", true});
    m_system_menu.append({false, msg::SC_MOVE, "&Move", true});
    m_system_menu.append({false, msg::SC_MINIMIZE, "Mi&nimize", true});
    m_system_menu.append({true, 0, "", true});
    m_system_menu.append({false, msg::SC_CLOSE, "&Close", true});
    refresh_system_menu_states();
}

bool Dialog::has_system_menu() const {
    return (m_style & style::WS_SYSMENU) != 0;
}

void Dialog::refresh_system_menu_states() {
    // Restore is enabled only while iconic, and Minimize and Move only while not; Close is never
    // touched. A missing item is skipped.
    if (MenuItem* restore = m_system_menu.find(msg::SC_RESTORE))
        restore->enabled = m_iconic;
    if (MenuItem* minimize = m_system_menu.find(msg::SC_MINIMIZE))
        minimize->enabled = !m_iconic;
    if (MenuItem* move = m_system_menu.find(msg::SC_MOVE))
        move->enabled = !m_iconic;
}

void Dialog::track_system_menu() {
    if (!has_system_menu() || m_front_end == nullptr)
        return;
    const unsigned command = m_front_end->track_system_menu(*this);
    // A result of 0 means the menu was dismissed; a command that is not an enabled item is
    // dropped, so a disabled choice never reaches WM_SYSCOMMAND.
    if (command != 0 && m_system_menu.find_enabled(command) != nullptr)
        send(msg::WM_SYSCOMMAND, command, 0);
}

} // namespace ui::model
