// Test support for the desktop front end.
#include "tests/ui/qt/desktop_session.h"

#include "app/ProbeApp.h"
#include "app/ZeltGUI_rc.h"
#include "ui/model/modal_loop.h"
#include "ui/startup/user_hooks.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace ui::qt::test {

// The front end is installed first, then the resource module, then the user hooks. The destructor
// undoes these three steps in reverse order and finishes by restoring whichever front end was
// installed before this session.
DesktopSession::DesktopSession() {
    m_previous_front_end = install_front_end(&front_end());
    res::install_module(&ZeltGUIResources());
    install_user_hooks();
    // As the program's start-up names it: message boxes carry the name as their caption.
    if (theApp.m_pszAppName == nullptr)
        AfxSetAppName(theApp, "Zelt GUI");
}

DesktopSession::~DesktopSession() {
    remove_user_hooks();
    res::install_module(nullptr);
    install_front_end(m_previous_front_end);
}

QtFrontEnd& DesktopSession::front_end() {
    // Deliberately never destroyed: the application object must outlive every test.
    static QtFrontEnd* front_end = new QtFrontEnd();
    return *front_end;
}

// Returns null when the model has no active dialog. Otherwise it returns the front end's window
// for that dialog, which may itself be null.
DialogWindow* DesktopSession::active_window() {
    const model::Dialog* dialog = model::active_dialog();
    return dialog != nullptr ? front_end().window_of(*dialog) : nullptr;
}

QWidget* DesktopSession::control(int id) {
    DialogWindow* window = active_window();
    return window != nullptr ? window->control_widget_by_id(id) : nullptr;
}

// A key goes to the focused widget only while that widget sits in the active dialog's window. If
// focus is elsewhere or nowhere, the key goes to the dialog window itself. With neither, the key
// is dropped.
void DesktopSession::press(int key, Qt::KeyboardModifiers modifiers) {
    DialogWindow* window = active_window();
    QWidget* target = QApplication::focusWidget();
    if (window != nullptr && (target == nullptr || target->window() != window))
        target = window;
    if (target != nullptr)
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Returns the script so that calls chain; steps run in the order they were added.
UserScript& UserScript::then(std::string name, Step step) {
    m_steps.emplace_back(std::move(name), std::move(step));
    return *this;
}

// The deadline counts from this call, not from the first tick. Ticks come about every 5 ms once an
// event loop runs, as it does inside DoModal.
void UserScript::start(std::chrono::seconds deadline) {
    m_deadline = std::chrono::steady_clock::now() + deadline;
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start();
}

// Empty once finished; otherwise the name of the step still being waited on.
std::string UserScript::stuck_at() const {
    return finished() ? std::string() : m_steps[m_next].first;
}

// A step that returns false is tried again on the next tick. The failure is reported once, when
// the deadline first passes. From then on every tick calls give_up, so a modal loop still open is
// closed layer by layer.
void UserScript::tick() {
    if (!m_gave_up && !finished() && std::chrono::steady_clock::now() > m_deadline) {
        m_gave_up = true;
        ADD_FAILURE() << "the user's step \"" << stuck_at() << "\" did not happen in time";
    }
    if (m_gave_up) {
        give_up();
        return;
    }
    // One step a tick: what a step did is seen by the model before the next one looks.
    if (!finished() && m_steps[m_next].second())
        ++m_next;
}

// Popups close first, then any modal widget that is not a dialog window, such as a message box,
// and then the active dialog, so that DoModal can return.
void UserScript::give_up() {
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && dynamic_cast<DialogWindow*>(modal) == nullptr)
        modal->close();
    if (DialogWindow* window = DesktopSession::active_window())
        window->close();
}

} // namespace ui::qt::test
