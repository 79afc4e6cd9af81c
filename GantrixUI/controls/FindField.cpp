// FindField's keys and focus, find requests per window, and the nothing-matches state.
#include "GantrixUI/controls/FindField.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/EmptyState.h"
#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/glass/GlassField.h"
#include "Platform/KeyAdapter.h"

namespace gantrix
{

namespace
{
// Compared with the code platform::KeyAdapter reports for a press: escapeKey leads to escape(),
// downKey to down().
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t downKey = 125;
} // namespace

FocusBinding FocusBinding::of(QWidget *widget)
{
    // A QPointer, so once the widget is destroyed the getter returns false and the setter does
    // nothing.
    QPointer<QWidget> target = widget;
    return {[target] {
                return target && target->hasFocus();
            },
        [target](bool focused) {
            if (!target) {
                return;
            }
            if (focused) {
                target->setFocus(Qt::OtherFocusReason);
            } else {
                target->clearFocus();
            }
        }};
}

FindRequests &FindRequests::center()
{
    // Allocated on first call and never deleted, so it outlives every FindField that connects to
    // it.
    static FindRequests *const center = new FindRequests;
    return *center;
}

void FindRequests::post(QObject *object)
{
    // Every connected FindField receives the signal; each keeps only requests for its own window
    // in findRequested.
    Q_EMIT posted(object);
}

WindowReader::WindowReader(std::shared_ptr<WindowHome> home, QWidget *parent)
    : QWidget(parent)
    , m_home(std::move(home))
{
    // Zero-sized, not focusable and ignored by the mouse, so it records the window without
    // changing the layout or input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

bool WindowReader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        // On show or reparenting it records the top-level window while visible, and clears it
        // while hidden.
        m_home->window = isVisible() ? window() : nullptr;
        break;
    case QEvent::Hide:
        // The home is cleared only when the whole window is hidden; hiding just this reader inside
        // a visible window keeps it.
        if (!window()->isVisible()) {
            m_home->window = nullptr;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // never a target of clicks
        event->ignore();
        return false;
    default:
        break;
    }
    return QWidget::event(event);
}

FindField::FindField(const std::string &prompt,
    std::optional<FocusBinding> list,
    std::optional<FocusBinding> focus,
    QWidget *parent)
    : QWidget(parent)
    , m_list(std::move(list))
    , m_home(std::make_shared<WindowHome>())
{
    // Reads from m_text and writes through typed(), so edits in the glass field raise textChanged
    // only when the text differs.
    const Binding<QString> text{[this] {
                                    return m_text;
                                },
        [this](const QString &typed) {
            this->typed(typed);
        }};
    // With a host binding the field's focus goes through it; without one, m_focus controls the
    // entry's own keyboard focus.
    if (focus) {
        m_focus = *focus;
        m_field = new GlassField(
            QString::fromStdString(prompt),
            text,
            std::string("magnifyingglass"),
            GlassField::Kind::plain,
            Binding<bool>{focus->get, focus->set},
            [] {},
            this);
    } else {
        m_field = new GlassField(
            QString::fromStdString(prompt),
            text,
            std::string("magnifyingglass"),
            GlassField::Kind::plain,
            [] {},
            this);
        m_focus = FocusBinding::of(m_field->entry());
    }
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets eventFilter catch Escape and Down on the line edit before the edit handles them.
    m_field->entry()->installEventFilter(this);
    setFocusProxy(m_field);
    // Parented to this field, so it is deleted along with it and shares m_home with it.
    new WindowReader(m_home, this);
    connect(&FindRequests::center(), &FindRequests::posted, this, &FindField::findRequested);
    // Ctrl+F through the window's router, ahead of the menus' Find, so the two never make the key ambiguous
    ShortcutRouter::addLocalOnShow(this, QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        setFocused(true);
    });
}

QLineEdit *FindField::edit() const
{
    return m_field->entry();
}

QAbstractButton *FindField::clearButton() const
{
    return m_field->clearButton();
}

void FindField::typed(const QString &text)
{
    // Setting the same text again raises no signal.
    if (text == m_text) {
        return;
    }
    m_text = text;
    Q_EMIT textChanged(m_text);
}

void FindField::setText(const QString &text)
{
    typed(text);
    // The glass field is refreshed to show text that came from the host rather than from typing.
    m_field->refresh();
}

void FindField::setFocused(bool focused)
{
    m_focus.set(focused);
    // a host's binding holds only the flag: the entry follows it
    m_field->refresh();
}

void FindField::handOff()
{
    // Focus is dropped first; with a list, the list's binding is then given focus, and without one
    // the focus is just cleared.
    setFocused(false);
    if (m_list) {
        m_list->set(true);
    }
}

bool FindField::escape()
{
    // Escape works in two steps: with "abc" typed, the first press clears it and the second hands
    // focus away.
    if (!m_text.isEmpty()) {
        setText(QString());
    } else {
        handOff();
    }
    return true;
}

bool FindField::down()
{
    // Returns false with no list, so eventFilter lets Down go on to the edit.
    if (!m_list) {
        return false;
    }
    handOff();
    return true;
}

void FindField::findRequested(QObject *object)
{
    auto *const window = qobject_cast<QWidget *>(object);
    // Ignores objects that are not windows, and fields not yet in a window.
    if (window == nullptr || !window->isWindow() || !m_home->window) {
        return;
    }
    if (m_home->window.data() == window) {
        setFocused(true);
    }
}

bool FindField::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses and shortcut overrides on the line edit are examined; all other events go the
    // normal way.
    if (watched != edit() || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QWidget::eventFilter(watched, event);
    }
    auto *const press = static_cast<QKeyEvent *>(event);
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(*press);
    // Plain means none of command, option, control or shift is held; Shift+Down passes through.
    // With no key, plain is false and the next test stops before reading key.
    const bool plain = key
        && (key->flags
               & (platform::EventFlags::command | platform::EventFlags::option | platform::EventFlags::control
                   | platform::EventFlags::shift))
            == 0;
    if (!plain || (key->code != escapeKey && key->code != downKey)) {
        return QWidget::eventFilter(watched, event);
    }
    // Accepting the override keeps the key from any window shortcut so it arrives as a KeyPress;
    // Down is claimed only when there is a list.
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape is the field's, never a window's cancel shortcut
        if (key->code == escapeKey || m_list) {
            event->accept();
            return true;
        }
        return false;
    }
    // Escape is always handled; Down only with a list, and otherwise the press goes on to the
    // edit.
    const bool handled = key->code == escapeKey ? escape() : down();
    if (handled) {
        event->accept();
    }
    return handled;
}

NothingMatches::NothingMatches(std::function<void()> clear, QWidget *parent)
    : QWidget(parent)
{
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Prominent, with the magnifying-glass symbol; the Clear Search button runs the given clear
    // function.
    m_state = new EmptyState("magnifyingglass",
        QString::fromStdString(Copy::Find::nothingMatches()),
        QString::fromStdString(Copy::Find::nothingMatchesLine()),
        EmptyState::Action{QString::fromStdString(Copy::Find::clearSearch()), std::move(clear)},
        true,
        this);
    layout->addWidget(m_state);
}

} // namespace gantrix
