// Building the native widgets of a dialog, showing the model's state, and turning native events
// into model input.
#include "ui/qt/dialog_window.h"
#include "ui/model/menu.h"
#include "ui/model/messages.h"
#include "ui/model/window_styles.h"
#include "ui/qt/icon_pixmaps.h"
#include "ui/qt/notice_tooltip.h"
#include "ui/qt/push_button.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace ui::qt {

namespace {

namespace style = model::style;

// Icon controls are sized to this, and icon images are picked for it, whatever size the template
// gives.
constexpr int k_icon_size = 32; // SM_CXICON, SM_CYICON
// How long the window system has to take a minimised window off the screen.
constexpr int k_minimise_grace_ms = 500;

QString to_qstring(const std::string& text) {
    return QString::fromStdString(text);
}

Qt::Alignment static_alignment(std::uint32_t control_style) {
    // Only the type field is compared: SS_CENTER and SS_RIGHT are handled, and every other type,
    // left included, aligns left. All three align to the top.
    switch (control_style & style::SS_TYPEMASK) {
    case style::SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case style::SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

Qt::Alignment edit_alignment(std::uint32_t control_style) {
    // Centre is tested first, so a style carrying both bits centres.
    if ((control_style & style::ES_CENTER) != 0)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if ((control_style & style::ES_RIGHT) != 0)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A static control shows '&' as a mnemonic mark unless SS_NOPREFIX says otherwise.
QString static_text(const model::Control& control) {
    if ((control.style & style::SS_NOPREFIX) != 0)
        return to_qstring(control.text);
    return to_qstring(model::strip_mnemonic(control.text));
}

// A byte offset into a UTF-8 text as an index into the same text as a QString.
int qstring_index(const std::string& text, std::size_t offset) {
    // Decodes the bytes up to offset and counts the UTF-16 units. For "héllo", offset 3 lies after
    // the two bytes of "é" and gives index 2. An offset past the end is clamped to the whole text.
    return static_cast<int>(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(offset, text.size())))
            .size());
}

} // namespace

QRect window_rect(const model::Rect& r, model::BaseUnits base) {
    const model::Rect mapped = model::map_dialog_rect(r, base);
    return {mapped.x, mapped.y, mapped.width, mapped.height};
}

DialogWindow::DialogWindow(model::Dialog& dialog, const DialogFont& font, QWidget* owner,
                           InputSink sink)
    : QWidget(owner, owner != nullptr ? Qt::Dialog : Qt::Window), m_dialog(dialog), m_font(font),
      m_sink(std::move(sink)) {
    // CustomizeWindowHint drops the window system's default buttons, so only the hints listed here
    // and below appear.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A minimise button is shown only when the style has both WS_MINIMIZEBOX and WS_SYSMENU. The
    // next line removes the maximise button for every style.
    setWindowFlag(Qt::WindowMinimizeButtonHint, (dialog.style() & style::WS_MINIMIZEBOX) != 0 &&
                                                    (dialog.style() & style::WS_SYSMENU) != 0);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // An owned dialog blocks input to every other window of the application until it closes.
    if (owner != nullptr)
        setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    setFont(font.font);
    // The window itself never takes focus, so keyboard focus always rests on a control widget.
    setFocusPolicy(Qt::NoFocus);
    const model::Rect client = dialog.client_rect();
    // The client size comes from the model and is fixed, so the user cannot resize the window away
    // from the template's layout.
    setFixedSize(client.width, client.height);
    build_controls();
    // Filtering the window's own events routes its key presses through eventFilter too, alongside
    // those of the child controls.
    installEventFilter(this);

    // A window manager minimises a window by taking it off the screen. A window still shown
    // was not minimised (a bare X server, many kiosk and remote setups have no window manager
    // that iconifies): the dialog comes back as restored, so that it keeps working.
    m_minimise_check.setSingleShot(true);
    m_minimise_check.setInterval(k_minimise_grace_ms);
    // If the model still thinks it is minimised after the grace period but the window is still
    // exposed, the window system ignored the minimise, so SC_RESTORE is sent through the sink to
    // bring the model back in line.
    QObject::connect(&m_minimise_check, &QTimer::timeout, this, [this] {
        const QWindow* native = windowHandle();
        if (m_dialog.iconic() && native != nullptr && native->isExposed())
            m_sink(model::InputEvent::sys_command(model::msg::SC_RESTORE));
    });

    // Centred over the owner, or on the screen.
    const QRect area = owner != nullptr      ? owner->frameGeometry()
                       : screen() != nullptr ? screen()->availableGeometry()
                                             : QRect();
    if (area.isValid())
        move(area.center() - QPoint(client.width / 2, client.height / 2));
}

void DialogWindow::build_controls() {
    m_widgets.reserve(m_dialog.controls().size());
    // Widgets are added in the model's control order, so m_widgets[i] belongs to controls()[i].
    // show_state, index_of, control_widget_by_id and show_focus all index by that pairing.
    for (const auto& control : m_dialog.controls()) {
        QWidget* widget = make_widget(control);
        QRect place = window_rect(control.rect, m_font.base);
        if (control.kind == model::ControlKind::static_icon)
            place.setSize({k_icon_size, k_icon_size}); // an icon control takes the icon's size
        widget->setGeometry(place);
        widget->setObjectName(QStringLiteral("control-%1").arg(control.id));
        // Every control's events pass through eventFilter, which handles key routing, mouse focus
        // and the notice tooltip.
        widget->installEventFilter(this);
        m_widgets.push_back(widget);
    }
}

QWidget* DialogWindow::make_widget(const model::Control& control) {
    const int id = control.id;
    switch (control.kind) {
    case model::ControlKind::push_button: {
        auto* button = new PushButton(to_qstring(control.text), this);
        // Auto-default is off so focus alone never makes a button the default. show_control sets
        // the default from the model's Enter target instead.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        // A click only reports the control id; the model decides what the click does.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, id] { m_sink(model::InputEvent::click(id)); });
        return button;
    }
    case model::ControlKind::edit: {
        auto* edit = new QLineEdit(this);
        edit->setText(to_qstring(control.text));
        edit->setCursorPosition(0); // a text longer than the field shows from its start
        edit->setAlignment(edit_alignment(control.style));
        edit->setReadOnly((control.style & style::ES_READONLY) != 0);
        if ((control.style & style::ES_PASSWORD) != 0)
            edit->setEchoMode(QLineEdit::Password);
        edit->setFocusPolicy(Qt::StrongFocus);
        // Every change reaches the model at once, so a handler reads what is on screen.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            m_sink(model::InputEvent::text_edited(id, text.toStdString()));
        });
        return edit;
    }
    case model::ControlKind::static_text: {
        auto* label = new QLabel(static_text(control), this);
        // Plain text keeps characters such as '<' from being read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(static_alignment(control.style));
        label->setWordWrap(true);
        return label;
    }
    case model::ControlKind::static_icon: {
        auto* label = new QLabel(this);
        // With no icon, or no image suited to 32 pixels, the label stays empty.
        if (control.icon != nullptr)
            if (const model::IconImage* image = control.icon->best_image(k_icon_size))
                label->setPixmap(QPixmap::fromImage(to_image(*image)));
        return label;
    }
    case model::ControlKind::other:
        break;
    }
    // Controls of any other kind appear as an empty boxed frame at their place.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    return frame;
}

void DialogWindow::show_state() {
    const QString caption = to_qstring(m_dialog.caption());
    // Each property is set only when it differs, which avoids needless native updates on every
    // pass.
    if (windowTitle() != caption)
        setWindowTitle(caption);
    for (std::size_t i = 0; i < m_widgets.size(); ++i)
        show_control(m_dialog.controls()[i], m_widgets[i]);
    show_focus();
    show_icons();
    // Acts only on a visible window whose minimised state disagrees with the model. Minimising
    // starts the exposure check; restoring cancels any check still pending.
    if (isVisible() && m_dialog.iconic() != isMinimized()) {
        if (m_dialog.iconic()) {
            showMinimized();
            m_minimise_check.start();
        } else {
            m_minimise_check.stop();
            showNormal();
        }
    }
}

void DialogWindow::show_notice(const Notice& notice) {
    // The earlier notice control loses its tooltip before the new one is set, so at most one
    // control carries a notice.
    QWidget* previous = m_notice_control != 0 ? control_widget_by_id(m_notice_control) : nullptr;
    if (previous != nullptr)
        previous->setToolTip({});
    // An empty text clears the notice, and control 0 then stands for none.
    m_notice_control = notice.text.empty() ? 0 : notice.control_id;
    QWidget* widget = m_notice_control != 0 ? control_widget_by_id(m_notice_control) : nullptr;
    if (widget != nullptr)
        widget->setToolTip(notice_rich_text(notice.text));
}

void DialogWindow::show_control(const model::Control& control, QWidget* widget) {
    // Visibility and enabled state are applied to every control kind before its kind-specific
    // updates.
    widget->setVisible(control.visible());
    widget->setEnabled(control.enabled());
    const QString text = to_qstring(control.text);
    switch (control.kind) {
    case model::ControlKind::push_button: {
        auto* button = static_cast<QPushButton*>(widget);
        if (button->text() != text)
            button->setText(text);
        // The default frame marks the button Enter presses.
        button->setDefault(control.id == m_dialog.enter_target_id());
        return;
    }
    case model::ControlKind::edit: {
        auto* edit = static_cast<QLineEdit*>(widget);
        if (edit->text() != text) {
            edit->setText(text);
            // An edit box without the focus shows the start of a text set by the program.
            if (!edit->hasFocus())
                edit->setCursorPosition(0);
        }
        return;
    }
    case model::ControlKind::static_text: {
        auto* label = static_cast<QLabel*>(widget);
        const QString shown = static_text(control);
        if (label->text() != shown)
            label->setText(shown);
        return;
    }
    case model::ControlKind::static_icon:
    case model::ControlKind::other:
        return;
    }
}

void DialogWindow::show_focus() {
    const model::Control* focused = m_dialog.focused();
    if (focused == nullptr)
        return;
    // The index is found by pointer arithmetic on the control array, matching the widget order.
    const auto index = static_cast<std::size_t>(focused - m_dialog.controls().data());
    QWidget* widget = control_widget(index);
    if (widget == nullptr)
        return;
    // m_shown_focus records the last control focus was moved to. When the model's focus has not
    // moved and the widget still has focus, the caret is left alone.
    const bool moved = m_shown_focus != index;
    m_shown_focus = index;
    if (!moved && widget->hasFocus())
        return;
    widget->setFocus(Qt::OtherFocusReason);
    // Caret and selection follow the model only when the focus arrives; while the user types,
    // the native caret is the truth.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The selection is converted from UTF-8 byte offsets to QString indices, and its length is
        // taken as the difference of the two indices.
        if (focused->has_selection())
            edit->setSelection(qstring_index(focused->text, focused->selection_begin),
                               qstring_index(focused->text, focused->selection_end) -
                                   qstring_index(focused->text, focused->selection_begin));
        else
            edit->setCursorPosition(qstring_index(focused->text, focused->caret));
    }
}

void DialogWindow::show_icons() {
    const model::Icon* big = m_dialog.big_icon();
    const model::Icon* small = m_dialog.small_icon();
    // Icons are compared by pointer, so the window icon is rebuilt only when the model points at a
    // different icon.
    if (big == m_shown_big_icon && small == m_shown_small_icon)
        return;
    m_shown_big_icon = big;
    m_shown_small_icon = small;
    QIcon icon;
    // Images from both icons are pooled into one QIcon and images that fail to convert are
    // skipped. With neither icon, an empty icon is set.
    for (const model::Icon* source : {big, small})
        if (source != nullptr)
            for (const auto& image : source->images)
                if (const QImage converted = to_image(image); !converted.isNull())
                    icon.addPixmap(QPixmap::fromImage(converted));
    setWindowIcon(icon);
}

QWidget* DialogWindow::control_widget(std::size_t index) const {
    return index < m_widgets.size() ? m_widgets[index] : nullptr;
}

// A linear scan in template order; when ids repeat, the first control with the id wins.
QWidget* DialogWindow::control_widget_by_id(int id) const {
    for (std::size_t i = 0; i < m_widgets.size(); ++i)
        if (m_dialog.controls()[i].id == id)
            return m_widgets[i];
    return nullptr;
}

QPoint DialogWindow::take_menu_position() {
    // The default is the client area's top-left corner in global coordinates.
    const QPoint position = m_menu_position.value_or(mapToGlobal(QPoint(0, 0)));
    m_menu_position.reset();
    return position;
}

std::optional<std::size_t> DialogWindow::index_of(const QObject* object) const {
    for (std::size_t i = 0; i < m_widgets.size(); ++i)
        if (m_widgets[i] == object)
            return i;
    return std::nullopt;
}

KeyTarget DialogWindow::key_target(const QObject* object) const {
    // Objects that are not control widgets, such as the dialog window itself, count as other.
    const auto index = index_of(object);
    if (!index)
        return KeyTarget::other;
    switch (m_dialog.controls()[*index].kind) {
    case model::ControlKind::edit:
        return KeyTarget::edit;
    case model::ControlKind::push_button:
        return KeyTarget::button;
    case model::ControlKind::static_text:
    case model::ControlKind::static_icon:
    case model::ControlKind::other:
        break;
    }
    return KeyTarget::other;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the tooltip of the current notice control is intercepted. It is placed below the field,
    // and returning true stops the toolkit's own placement.
    if (event->type() == QEvent::ToolTip && m_notice_control != 0 &&
        watched == control_widget_by_id(m_notice_control)) {
        auto* field = static_cast<QWidget*>(watched);
        show_tooltip_below(*field, field->toolTip());
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // route_key decides, for this kind of target, whether the key becomes model input and
        // separately whether the native widget still sees it.
        const KeyRoute route = route_key(*static_cast<QKeyEvent*>(event), key_target(watched));
        if (route.event)
            m_sink(*route.event);
        return route.consume;
    }
    if (event->type() == QEvent::FocusIn) {
        // A click that focuses a control tells the model; focus set from show_state does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const auto index = index_of(watched);
        // Only focus given by a mouse click that lands on a different control is reported.
        // Updating m_shown_focus keeps show_focus from setting it again or resetting the caret.
        if (reason == Qt::MouseFocusReason && index && m_shown_focus != index) {
            m_shown_focus = index;
            m_sink(model::InputEvent::focus_on(m_dialog.controls()[*index].id));
        }
    }
    // Every other event continues to its widget.
    return false;
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box asks the dialog; the dialog decides whether it ends.
    event->ignore();
    m_sink(model::InputEvent::close());
}

void DialogWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The background and static texts open the system menu; other controls ignore the click.
    const QWidget* child = childAt(event->position().toPoint());
    // Static text and static icon controls are both labels, so they open the menu like the
    // background. Buttons, edits and frames ignore the click.
    if (child != nullptr && !qobject_cast<const QLabel*>(child))
        return;
    // Kept for take_menu_position, which the system menu reads once.
    m_menu_position = event->globalPosition().toPoint();
    m_sink(model::InputEvent::open_system_menu());
}

void DialogWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimised or restored by the window manager: the model learns it as a system command.
    if (isMinimized() && !m_dialog.iconic())
        m_sink(model::InputEvent::sys_command(model::msg::SC_MINIMIZE));
    else if (!isMinimized() && m_dialog.iconic())
        m_sink(model::InputEvent::sys_command(model::msg::SC_RESTORE));
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Outside the minimised state the widget paints as usual.
    if (!m_dialog.iconic())
        return;
    // While minimised the program paints its icon into the client area.
    QPainter painter(this);
    // Each icon is drawn at the position the model recorded, in client coordinates, using the
    // image best suited to 32 pixels.
    for (const auto& drawing : m_dialog.painted_icons()) {
        if (drawing.icon == nullptr)
            continue;
        if (const model::IconImage* image = drawing.icon->best_image(k_icon_size))
            painter.drawImage(QPoint(drawing.position.x, drawing.position.y), to_image(*image));
    }
}

} // namespace ui::qt
