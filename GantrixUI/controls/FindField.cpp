// FindField's keys and focus, find requests per window, and the nothing-matches state.
#include "GantrixUI/controls/FindField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/EmptyState.h"
#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "Platform/KeyAdapter.h"

namespace gantrix
{

namespace
{
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t downKey = 125;
constexpr int fieldHeight = 32;
} // namespace

FocusBinding FocusBinding::of(QWidget *widget)
{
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
    static FindRequests *const center = new FindRequests;
    return *center;
}

void FindRequests::post(QObject *object)
{
    Q_EMIT posted(object);
}

WindowReader::WindowReader(std::shared_ptr<WindowHome> home, QWidget *parent)
    : QWidget(parent)
    , m_home(std::move(home))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

bool WindowReader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        m_home->window = isVisible() ? window() : nullptr;
        break;
    case QEvent::Hide:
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
    , m_edit(new QLineEdit(this))
    , m_list(std::move(list))
    , m_home(std::make_shared<WindowHome>())
{
    m_focus = focus ? *focus : FocusBinding::of(m_edit);
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 0, 10, 0);
    layout->addWidget(m_edit);
    setFixedHeight(fieldHeight);
    m_edit->setFrame(false);
    m_edit->setFont(Font::plain13());
    m_edit->setPlaceholderText(QString::fromStdString(prompt));
    m_edit->setAccessibleName(QString::fromStdString(prompt));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &FindField::textChanged);
    connect(m_edit, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    new WindowReader(m_home, this);
    connect(&FindRequests::center(), &FindRequests::posted, this, &FindField::findRequested);
    // Ctrl+F through the window's router, ahead of the menus' Find, so the two never make the key ambiguous
    ShortcutRouter::addLocalOnShow(this, QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        m_focus.set(true);
    });
}

QString FindField::text() const
{
    return m_edit->text();
}

void FindField::setText(const QString &text)
{
    m_edit->setText(text);
}

void FindField::handOff()
{
    m_focus.set(false);
    if (m_list) {
        m_list->set(true);
    }
}

bool FindField::escape()
{
    if (!m_edit->text().isEmpty()) {
        m_edit->clear();
    } else {
        handOff();
    }
    return true;
}

bool FindField::down()
{
    if (!m_list) {
        return false;
    }
    handOff();
    return true;
}

void FindField::findRequested(QObject *object)
{
    auto *const window = qobject_cast<QWidget *>(object);
    if (window == nullptr || !window->isWindow() || !m_home->window) {
        return;
    }
    if (m_home->window.data() == window) {
        m_focus.set(true);
    }
}

bool FindField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    if (watched != m_edit || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QWidget::eventFilter(watched, event);
    }
    auto *const press = static_cast<QKeyEvent *>(event);
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(*press);
    const bool plain = key
        && (key->flags
               & (platform::EventFlags::command | platform::EventFlags::option | platform::EventFlags::control
                   | platform::EventFlags::shift))
            == 0;
    if (!plain || (key->code != escapeKey && key->code != downKey)) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape is the field's, never a window's cancel shortcut
        if (key->code == escapeKey || m_list) {
            event->accept();
            return true;
        }
        return false;
    }
    const bool handled = key->code == escapeKey ? escape() : down();
    if (handled) {
        event->accept();
    }
    return handled;
}

void FindField::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Look::continuousRoundedRect(bounds, Radius::r8 + 2), Surface::subtle().resolve(env.colorScheme));
    const bool focused = m_edit->hasFocus();
    painter.setPen(
        QPen(focused ? env.accent.top.resolve(env.colorScheme) : Surface::cardStroke().resolve(env.colorScheme),
            focused ? 2 : 1));
    painter.drawPath(Look::continuousRoundedRect(bounds, Radius::r8 + 2));
    Symbol::paint(painter,
        QRectF(10, height() / 2.0 - 7, 14, 14),
        "magnifyingglass",
        Ink::secondary().resolve(env.colorScheme));
}

bool FindField::event(QEvent *event)
{
    if (event->type() == QEvent::Polish || event->type() == ViewEnv::changeType()) {
        const ViewEnv env = ViewEnv::of(this);
        QPalette palette = m_edit->palette();
        palette.setColor(QPalette::Text, Ink::primary().resolve(env.colorScheme));
        palette.setColor(QPalette::Disabled, QPalette::Text, Ink::tertiary().resolve(env.colorScheme));
        palette.setColor(QPalette::PlaceholderText, Ink::tertiary().resolve(env.colorScheme));
        m_edit->setPalette(palette);
    }
    return QWidget::event(event);
}

NothingMatches::NothingMatches(std::function<void()> clear, QWidget *parent)
    : QWidget(parent)
{
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_state = new EmptyState("magnifyingglass",
        QString::fromStdString(Copy::Find::nothingMatches()),
        QString::fromStdString(Copy::Find::nothingMatchesLine()),
        EmptyState::Action{QString::fromStdString(Copy::Find::clearSearch()), std::move(clear)},
        true,
        this);
    layout->addWidget(m_state);
}

} // namespace gantrix
