// The desktop front end: windows per dialog, the input queue, message boxes and the system menu.
#include "ui/qt/qt_front_end.h"
#include "ui/qt/classic_look.h"
#include "ui/qt/display_probe.h"

#include "ui/model/messages.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

namespace ui::qt {

namespace {

// The application object keeps pointers to these for its whole life.
int s_argc = 1;
// The only argument the application object sees, so it never parses the program's own command
// line.
char s_program[] = "zelt-gui";
char* s_argv[] = {s_program, nullptr};

// The font a message box gets when it has no owner window to take the dialog font from.
const model::FontSpec k_message_font{"MS Sans Serif", 8, 0, false, 1};

struct MessageIconRow {
    unsigned mb_icon; // the MB_ICON... bits of a message box type
    QMessageBox::Icon icon;
};

// Keeps only the icon bits of a message box type. For example, 0x31 & 0xF0 gives 0x30, which the
// table maps to Warning.
constexpr unsigned k_mb_icon_mask = 0xF0u;
constexpr MessageIconRow k_message_icons[] = {
    {0x10u, QMessageBox::Critical},    // MB_ICONHAND
    {0x20u, QMessageBox::Question},    // MB_ICONQUESTION
    {0x30u, QMessageBox::Warning},     // MB_ICONEXCLAMATION
    {0x40u, QMessageBox::Information}, // MB_ICONASTERISK
};

// Compares the masked bits with each row in turn. A type with no icon bits, or with a value that
// is not in the table, gets NoIcon.
QMessageBox::Icon message_icon(unsigned type) {
    for (const auto& row : k_message_icons)
        if ((type & k_mb_icon_mask) == row.mb_icon)
            return row.icon;
    return QMessageBox::NoIcon;
}

} // namespace

// An application object that is already running is used but not owned. Only one created here is
// kept in m_owned_application, and the destructor destroys it last.
QtFrontEnd::QtFrontEnd() {
    if (QApplication::instance() == nullptr) {
        QGuiApplication::setDesktopFileName(QStringLiteral("zelt-gui"));
        m_owned_application = std::make_unique<QApplication>(s_argc, s_argv);
    }
    // Created before the connection below so that it can be the connection's context: when the
    // front end goes, the lambda that captures this goes with it.
    m_context = std::make_unique<QObject>();
    // Null when the running application object is not a QApplication. The classic look and the
    // quit watch are then skipped.
    auto* application = qobject_cast<QApplication*>(QApplication::instance());
    if (application != nullptr) {
        apply_classic_look(*application);
        // The model's modal loop ends its windows; closing the last one is not the end.
        application->setQuitOnLastWindowClosed(false);
        // After this, wait_input returns input_closed instead of blocking in the toolkit again.
        QObject::connect(application, &QCoreApplication::aboutToQuit, m_context.get(),
                         [this] { m_input_closed = true; });
    }
    // Only the primary screen is looked at. With no screen, or a device pixel ratio of exactly
    // 1.0, raster fonts are used.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool scaled = screen != nullptr && screen->devicePixelRatio() > 1.0;
    m_fonts = std::make_unique<DialogFonts>(scaled ? RasterFonts::avoid : RasterFonts::use);
}

// Windows are deleted first, since widgets must go before the application object. A QPointer whose
// window is already gone yields null, and deleting null does nothing.
QtFrontEnd::~QtFrontEnd() {
    for (auto& [dialog, window] : m_windows)
        delete window.data();
    m_windows.clear();
    m_fonts.reset();
    m_context.reset();
    m_owned_application.reset();
}

model::BaseUnits QtFrontEnd::base_units(const model::FontSpec& font) {
    return m_fonts->font_for(font).base;
}

// A linear search in opening order by dialog address; the first match wins.
DialogWindow* QtFrontEnd::window_of(const model::Dialog& dialog) const {
    for (const auto& [shown, window] : m_windows)
        if (shown == &dialog)
            return window.data();
    return nullptr;
}

// Opening a dialog that already has a window does nothing, so a second open_view neither
// duplicates the window nor re-raises it.
void QtFrontEnd::open_view(model::Dialog& dialog) {
    if (window_of(dialog) != nullptr)
        return;
    // The owner is the most recently opened window that still exists. Entries whose window was
    // deleted elsewhere hold null and are passed over.
    QWidget* owner = nullptr;
    for (auto it = m_windows.rbegin(); it != m_windows.rend() && owner == nullptr; ++it)
        owner = it->second.data();
    // The window's input reaches the queue tagged with its dialog, and wait_input hands it out
    // later.
    auto* window = new DialogWindow(
        dialog, m_fonts->font_for(dialog.font()), owner,
        [this, &dialog](model::InputEvent event) { post(&dialog, std::move(event)); });
    m_windows.emplace_back(&dialog, window);
    // The current notice is given before the window is shown, so a window opened after show_notice
    // still gets the tooltip.
    window->show_notice(m_notice);
    window->show_state();
    window->show();
    // Raising is skipped on the offscreen platform; activation still happens.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    window->activateWindow();
}

void QtFrontEnd::close_view(model::Dialog& dialog) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->first != &dialog)
            continue;
        DialogWindow* window = it->second.data();
        // The entry is erased before the window is deleted, so m_windows never holds the window
        // while it is being destroyed.
        m_windows.erase(it);
        delete window;
        // The keyboard goes to the newest remaining window, and only if that window still exists.
        if (!m_windows.empty() && m_windows.back().second != nullptr)
            m_windows.back().second->activateWindow();
        break;
    }
    // Input still queued for it has nobody left to go to.
    std::erase_if(m_queue, [&dialog](const auto& entry) { return entry.first == &dialog; });
}

// A dialog without a window is not painted, and the call returns at once.
void QtFrontEnd::present(model::Dialog& dialog) {
    DialogWindow* window = window_of(dialog);
    if (window == nullptr)
        return;
    window->show_state();
    // Synchronous: a handler may block right after UpdateWindow, with its text on screen.
    window->repaint();
}

// Kept in m_notice so that open_view gives the same notice to windows opened later.
void QtFrontEnd::show_notice(const std::string& text, int control_id) {
    m_notice = {text, control_id};
    for (const auto& [dialog, window] : m_windows)
        if (window != nullptr)
            window->show_notice(m_notice);
}

// Appended at the back, so wait_input hands events out in arrival order.
void QtFrontEnd::post(model::Dialog* dialog, model::InputEvent event) {
    m_queue.emplace_back(dialog, std::move(event));
}

// Stale input is drained before any wait. For example, with the queue holding A:key, B:click, a
// call to wait_input(B) drops A's key and returns the click.
model::InputEvent QtFrontEnd::wait_input(model::Dialog& dialog) {
    for (;;) {
        while (!m_queue.empty()) {
            auto [target, event] = std::move(m_queue.front());
            m_queue.pop_front();
            if (target == &dialog)
                return event;
        }
        // Checked only once the queue is empty, so events already queued are still delivered after
        // quitting begins.
        if (m_input_closed || QCoreApplication::closingDown())
            return model::InputEvent::input_closed();
        // Blocks until the toolkit has events. Their handlers may call post, and the loop then
        // looks at the queue again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The returned value never depends on which button was pressed or how the box was closed.
int QtFrontEnd::message_box(model::Dialog* owner, const std::string& text,
                            const std::string& caption, unsigned type) {
    // An owner that has no window leaves the box without a parent, and it then gets
    // k_message_font.
    DialogWindow* owner_window = owner != nullptr ? window_of(*owner) : nullptr;
    QMessageBox box(message_icon(type), QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, owner_window);
    box.setObjectName(QStringLiteral("message-box"));
    box.setFont(owner_window != nullptr ? owner_window->dialog_font().font
                                        : m_fonts->font_for(k_message_font).font);
    // Plain text, so angle brackets or ampersands in the text are shown as they are and not read
    // as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Escape presses Ok, so every way out of the box ends the same way.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    // The keyboard goes back to the dialog under the box, whatever the window manager does.
    if (owner_window != nullptr)
        owner_window->activateWindow();
    // Whatever the user did in the box's own loop belongs to no dialog.
    return model::msg::dialog_ok;
}

// Returns 0 when the dialog has no window or when the menu closes with no item triggered.
unsigned QtFrontEnd::track_system_menu(model::Dialog& dialog) {
    DialogWindow* window = window_of(dialog);
    if (window == nullptr)
        return 0;
    QMenu menu(window);
    menu.setObjectName(QStringLiteral("system-menu"));
    menu.setFont(window->dialog_font().font);
    // Captured by reference below. This holds because exec returns before chosen and the menu go
    // out of scope, and the menu as the context ends the connections.
    unsigned chosen = 0;
    for (const auto& item : dialog.system_menu().items()) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setEnabled(item.enabled);
        const unsigned command = item.command;
        // Only an enabled item can trigger, so a disabled item's command is never returned.
        QObject::connect(action, &QAction::triggered, &menu,
                         [&chosen, command] { chosen = command; });
    }
    // The position comes from take_menu_position on the window.
    menu.exec(window->take_menu_position());
    window->activateWindow();
    return chosen;
}

std::unique_ptr<FrontEnd> make_front_end() {
    QCoreApplication* running = QCoreApplication::instance();
    // A running application without widgets gives null, because QWidget windows cannot be made.
    if (running != nullptr && qobject_cast<QApplication*>(running) == nullptr)
        return nullptr; // a program without widgets cannot show dialogs
    // The display is checked only when this call would create the application object; a running
    // QApplication is trusted to have one.
    if (running == nullptr && !display_reachable(read_display_environment()))
        return nullptr;
    return std::make_unique<QtFrontEnd>();
}

} // namespace ui::qt
