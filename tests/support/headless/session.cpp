// Test sessions and the modeless dialog driver.
#include "tests/support/headless/session.h"
#include "ui/startup/user_hooks.h"

namespace ui::headless {

// m_front_end is declared before m_previous_front_end, so it is already built when its address is
// installed. With null resources, the current module is kept so the destructor can reinstall it
// unchanged.
Session::Session(const res::Module* resources)
    : m_previous_front_end(install_front_end(&m_front_end)),
      m_previous_module(resources != nullptr ? res::install_module(resources)
                                             : res::current_module()) {
    install_user_hooks();
}

// Undoes the constructor in reverse order: hooks, then front end, then module.
Session::~Session() {
    remove_user_hooks();
    install_front_end(m_previous_front_end);
    res::install_module(m_previous_module);
}

// Repaints after every event, so each event's effect is shown before the next one.
void DialogDriver::send(const model::InputEvent& event) {
    m_dialog.handle_input(event);
    m_dialog.update_window();
}

// Focus comes first, so the edit lands in a focused control, as when a user types.
void DialogDriver::type_into(int id, const std::string& text) {
    send(model::InputEvent::focus_on(id));
    send(model::InputEvent::text_edited(id, text));
}

void DialogDriver::click(int id) {
    send(model::InputEvent::click(id));
}

void DialogDriver::press(model::Key key, unsigned modifiers) {
    send(model::InputEvent::key_press(key, modifiers));
}

// Each character is a separate event with its own repaint.
void DialogDriver::type(const std::string& characters) {
    for (char c : characters)
        send(model::InputEvent::typed(c));
}

void DialogDriver::close_box() {
    send(model::InputEvent::close());
}

void DialogDriver::system_command(unsigned command) {
    send(model::InputEvent::sys_command(command));
}

} // namespace ui::headless
