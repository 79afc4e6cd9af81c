// The picker at the pointer: its window, key handling while it asks, and handing the pick to the model.
#include "Brantle/picker/PickerPanel.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/LinkRoad.h"
#include "Brantle/picker/PickerView.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/PickerGrid.h"
#include "BrantleCore/PickerKeys.h"
#include "BrantleCore/PickerPlacement.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Coordinates.h"
#include "GantrixUI/glass/Backdrop.h"
#include "Platform/ActivationToken.h"
#include "Platform/DesktopLook.h"
#include "Platform/KeyAdapter.h"
#include "Platform/KeyPresses.h"
#include "Platform/Launcher.h"
#include "Platform/PointerPresses.h"
#include "Platform/WindowSystem.h"

namespace brantle
{

namespace
{

namespace Flags = platform::EventFlags;

// The key watch installed while the panel asks: every key press of the application goes to the panel first.
class KeyWatch final : public QObject
{
public:
    explicit KeyWatch(PickerPanel *panel)
        : m_panel(panel)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // a key is judged where it reaches a widget, past the window that hands it on
        if (event->type() != QEvent::KeyPress || m_panel == nullptr || watched->isWindowType()) {
            return false;
        }
        auto &key = *static_cast<QKeyEvent *>(event);
        const std::optional<platform::KeyPresses::Step> step = platform::KeyPresses::see(watched, key);
        if (step && !step->first) {
            // offered already where it first arrived
            return false;
        }
        if (step && !step->verdict.fresh) {
            // a held key chooses once, and a key held since before the panel showed chooses nothing
            return m_panel->isAsking();
        }
        return m_panel->handleKeyEvent(key);
    }

private:
    QPointer<PickerPanel> m_panel;
};

// Whether a pointer button is down now, as the X server sees it; false off X11.
bool x11PointerPressed()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    if (reply == nullptr) {
        return false;
    }
    constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool pressed = (reply->mask & buttons) != 0;
    std::free(reply);
    return pressed;
}

PickerPlacement::Point bottomUp(QPoint point)
{
    const QPointF flipped = gantrix::Coordinates::flipped(QPointF(point), 0);
    return {flipped.x(), flipped.y()};
}

} // namespace

KeyPanel::KeyPanel(QWidget *parent)
    : gantrix::FloatingPanel(parent)
{
    // the keys move the highlighted tile, which reads as focused; the panel only holds them
    gantrix::AccessibleMark::setFocusDrawnInside(this);
}

void KeyPanel::mousePressEvent(QMouseEvent *event)
{
    // a press on the card's background (not on a tile or button) is the user's answer to nothing: the panel keeps
    // asking, with the keys; only a drag from there moves it (a move started by a mere click leaves some window
    // managers moving the window until the next click, swallowing keys meanwhile)
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->globalPosition().toPoint();
        Q_EMIT backgroundPressed();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KeyPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedAt && event->buttons().testFlag(Qt::LeftButton)
        && (event->globalPosition().toPoint() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressedAt.reset();
        if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
            event->accept();
            return;
        }
    }
    QWidget::mouseMoveEvent(event);
}

void KeyPanel::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void KeyPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    gantrix::GlassSurface::applyShape(this, PickerRoot::cornerRadius);
}

bool PickerPanel::liveReduceMotion()
{
    return platform::DesktopAppearance::shared().reduceMotion();
}

PickerPanel::PickerPanel(std::function<bool()> reduceMotion, QObject *parent)
    : QObject(parent)
    , m_reduceMotion(std::move(reduceMotion))
    , m_state(std::make_unique<PickerState>())
    , m_panel(new KeyPanel)
    , m_presses(new platform::PointerPresses(this))
    , m_takeBack(new QTimer(this))
{
    m_panel->resize(420, 180);
    m_root = new PickerRoot(*m_state, actions(), m_panel);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_root);
    // The window the desktop gives the keys to is the key window; a panel shown again soon after it hid can hold
    // the keys without Qt marking it active again (its focus never left in Qt's eyes).
    isKey = [panel = QPointer<KeyPanel>(m_panel)] {
        return panel != nullptr && panel->isVisible()
            && (panel->isActiveWindow()
                || (panel->windowHandle() != nullptr && QGuiApplication::focusWindow() == panel->windowHandle()));
    };
    shiftHeld = [] {
        // the keyboard can be asked only on X11; elsewhere the key event's own flags decide
        return QGuiApplication::platformName() == QLatin1String("xcb")
            && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    };
    freshToken = [panel = QPointer<KeyPanel>(m_panel)] {
        return panel != nullptr ? platform::ActivationToken::fresh(panel->windowHandle()) : std::string();
    };
    activationTakesKeys = platform::WindowSystem::activationTakesKeys;
    pointerPressed = x11PointerPressed;
    pointerOverPanel = [panel = QPointer<KeyPanel>(m_panel)] {
        return panel != nullptr && panel->isVisible() && panel->frameGeometry().contains(QCursor::pos());
    };
    connect(m_panel, &KeyPanel::resignedKey, this, &PickerPanel::keysLost);
    connect(m_presses, &platform::PointerPresses::pressed, this, &PickerPanel::pointerWentDown);
    m_takeBack->setSingleShot(true);
    m_takeBack->setInterval(graceMs);
    connect(m_takeBack, &QTimer::timeout, this, [this] {
        if (m_waiting) {
            takeKeysBack();
        }
    });
    connect(m_panel, &KeyPanel::backgroundPressed, this, [this] {
        if (m_waiting) {
            takeKeysBack();
        }
    });
    m_panel->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &PickerPanel::focusMoved);
}

PickerPanel::~PickerPanel()
{
    dismiss();
    delete m_panel;
}

PickerActions PickerPanel::actions()
{
    const QPointer<PickerPanel> self(this);
    PickerActions actions;
    actions.choose = [self](int index, bool shift) {
        if (self != nullptr) {
            self->choose(index, shift);
        }
    };
    actions.copy = [self] {
        if (self != nullptr) {
            self->copyLink();
        }
    };
    actions.cancel = [self] {
        if (self != nullptr) {
            self->cancel();
        }
    };
    actions.settings = [self] {
        if (self != nullptr && self->model != nullptr && self->model->views() != nullptr) {
            self->model->views()->openSettings();
        }
    };
    return actions;
}

PickerPanel::Placement PickerPanel::place(QSize size, QPoint pointer, const QRect &area)
{
    // the placement rules count y upward; the frame is turned over on the way in and out
    const PickerPlacement::Size panelSize{static_cast<double>(size.width()), static_cast<double>(size.height())};
    const QRectF visible = gantrix::Coordinates::flipped(QRectF(area), 0);
    const PickerPlacement::Frame frame{{visible.x(), visible.y()}, {visible.width(), visible.height()}};
    const PickerPlacement::Point mouse = bottomUp(pointer);
    const PickerPlacement::Point origin = PickerPlacement::origin(panelSize, mouse, frame);
    const PickerPlacement::Point anchor = PickerPlacement::anchor(origin, panelSize, mouse);
    const QRectF topDown =
        gantrix::Coordinates::flipped(QRectF(origin.x, origin.y, panelSize.width, panelSize.height), 0);
    return {QRect(topDown.toRect().topLeft(), size), QPointF(anchor.x, anchor.y)};
}

QRect PickerPanel::area(QPoint pointer,
    const std::vector<std::pair<QRect, QRect>> &screens,
    const std::optional<QRect> &fallback,
    QSize size)
{
    for (const auto &[geometry, available] : screens) {
        if (geometry.contains(pointer)) {
            return available;
        }
    }
    return fallback.value_or(QRect(QPoint(0, 0), size));
}

void PickerPanel::show(const PickerRequest &request, QPoint pointer)
{
    const QPointer<BrantleModel> held = model;
    if (held == nullptr) {
        return;
    }
    if (m_waiting) {
        // the link still waiting is not lost: it goes where it would go with routing paused
        held->road().deliverUnanswered(*m_waiting, Why::Unanswered::Cause::nextLink);
    }
    m_waiting = request;
    ++m_leaving;
    if (QWidget *active = QApplication::activeWindow(); active != m_panel) {
        m_before = active;
    }

    // one icon per application, the first choice naming it winning (the view reads them as it is rebuilt)
    std::map<std::string, QIcon> icons;
    for (const Browsers::Choice &choice : request.choices) {
        if (!icons.contains(choice.target.app)) {
            icons.emplace(choice.target.app, held->catalog().icon(choice.target.app));
        }
    }
    m_state->icons = std::move(icons);
    m_state->setRequest(request);
    m_state->setChosen(std::nullopt);
    m_state->setFocus(0);
    m_state->setRemember(false);
    m_state->setAccent(gantrix::Accent::forPair(held->context().accent()));
    // window lists and assistive technology name the panel after the program, from the text table
    const QString title = QString::fromStdString(Words::pickerTitle(held->context().product().name));
    if (m_panel->windowTitle() != title) {
        m_panel->setWindowTitle(title);
    }

    std::vector<std::pair<QRect, QRect>> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        screens.emplace_back(screen->geometry(), screen->availableGeometry());
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    const std::optional<QRect> fallback =
        primary != nullptr ? std::optional<QRect>(primary->availableGeometry()) : std::nullopt;
    const QRect widest = area(pointer, screens, fallback, QSize(4096, 4096));
    m_root->setVisible(true);
    m_size = m_root->fit(std::max(PickerRoot::minimumWidth, widest.width() - 16));
    // a fixed size: tiling compositors and window managers float the panel instead of tiling it
    m_panel->setFixedSize(m_size);
    QPointF anchor(0.5, 0.5);
    if (!platform::WindowSystem::wayland()) {
        const Placement placement = place(m_size, pointer, area(pointer, screens, fallback, m_size));
        m_panel->setGeometry(placement.frame);
        anchor = placement.anchor;
    }
    // else a Wayland client knows neither the pointer nor where its window goes: the compositor places the panel
    // (a floating window is centred on the output with the focus) and it grows from its centre
    m_motion.show(m_panel, true, m_reduceMotion(), growFrom, anchor);
    // the panel opens on its first tile; what it is opening is said first, and stays as its description
    const QString opening = QString::fromStdString(Words::pickerOpening(PickerView::subject(request.url)));
    if (m_panel->accessibleDescription() != opening) {
        m_panel->setAccessibleDescription(opening);
    }
    gantrix::Announce::postIn(m_panel, opening.toStdString());

    if (m_monitor == nullptr) {
        m_monitor = std::make_unique<KeyWatch>(this);
        qApp->installEventFilter(m_monitor.get());
    }
    // a click elsewhere ends the question however quickly its button comes up again
    m_presses->watch();
    Q_EMIT shown();
}

void PickerPanel::choose(int index, bool forced)
{
    const QPointer<BrantleModel> held = model;
    if (!m_waiting || index < 0 || index >= static_cast<int>(m_waiting->choices.size()) || held == nullptr) {
        return;
    }
    Target target = m_waiting->choices[static_cast<std::size_t>(index)].target;
    // Shift asks for a private window only of a browser that has one
    if ((forced || shiftHeld()) && Browsers::supportsPrivate(target.app)) {
        target.privateWindow = true;
    }
    const bool remember = m_state->remember();
    const PickerRequest request = *m_waiting;
    dismiss();
    // the click's token went to the panel: a browser brought to the front gets one of this choice's own, asked
    // while the press is handled and the panel still has the keyboard
    const std::string token = freshToken ? platform::Activation::checked(freshToken()) : std::string();
    m_handedToken = !token.empty();
    held->choices().choose(target, request, remember, platform::Activation{token, {}});
    // A compositor honours that token only while the panel it was asked for still has the keyboard (mutter) or
    // the window that has it is the panel (KWin): the panel keeps it until the program takes it, for a while. One
    // that never hands the keyboard on (sway) would leave an empty panel mapped for the whole wait.
    const bool holdKeys = !token.empty() && !target.background && (!activationTakesKeys || activationTakesKeys());
    const bool reduced = m_reduceMotion();
    if (reduced && !holdKeys) {
        hide(true);
        return;
    }
    if (!reduced) {
        m_state->setChosen(index);
    }
    const std::int64_t noted = m_leaving;
    QTimer::singleShot(reduced ? 0 : leaveMs, this, [self = QPointer<PickerPanel>(this), noted, holdKeys, reduced] {
        // a show since the choice owns the panel now
        if (self == nullptr || self->m_leaving != noted) {
            return;
        }
        if (!holdKeys || !self->isKey()) {
            self->hide(reduced);
            return;
        }
        self->m_holding = noted;
        // the choice is made: the panel keeps only the keyboard, with nothing left on screen (a compositor that
        // never hands the keyboard on would otherwise show the picker for the whole wait)
        self->m_root->setVisible(false);
        QTimer::singleShot(handOffMs, self, [self, noted, reduced] {
            if (self != nullptr && self->m_leaving == noted) {
                self->hide(reduced);
            }
        });
    });
}

bool PickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Hide) {
        Q_EMIT gone();
    }
    if (watched == m_panel && event->type() == QEvent::Close && m_waiting) {
        // Nothing of this program closes the panel while a link waits (its end hands the link on first): this is
        // the desktop's close (its close key or button, a compositor's kill), which is the user's. The link is
        // dropped as by Escape, listed with why, once the event loop is back (the request may come while the
        // toolkit waits inside a paint), and only for the showing it was meant for.
        event->ignore();
        QTimer::singleShot(0, this, [self = QPointer<PickerPanel>(this), noted = m_leaving] {
            if (self != nullptr && self->m_leaving == noted) {
                self->cancel();
            }
        });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PickerPanel::focusMoved(QWindow *focus)
{
    QWindow *own = m_panel->windowHandle();
    if (own == nullptr || focus == own || !m_panel->isVisible()) {
        return;
    }
    // Qt may announce a loss late, for a panel hidden just before this showing: the server says where the keys are
    if (own->isExposed() && platform::WindowSystem::holdsKeys(own).value_or(false)) {
        return;
    }
    keysLost();
}

void PickerPanel::keysLost()
{
    if (!m_waiting) {
        // the program a choice went to took the keyboard: the panel has done its part
        if (m_holding == m_leaving && m_panel->isVisible()) {
            m_holding = 0;
            hide(m_reduceMotion());
        }
        return;
    }
    // Only the user ends the question. A click elsewhere is their answer; a window that took the keyboard without
    // one (a browser starting for the link before, a dialog, a notice) has it only until the panel takes it back.
    if (pointerPressed && pointerPressed() && !(pointerOverPanel && pointerOverPanel())) {
        clickedElsewhere();
        return;
    }
    // the user went to another window of this program (Settings, by Ctrl+,): the picker stays up for a click
    // without taking the keys from it
    if (QWindow *focus = QGuiApplication::focusWindow(); focus != nullptr && focus != m_panel->windowHandle()) {
        return;
    }
    if (m_presses->watching()) {
        // the press of the click that took the keyboard may be told just after its loss
        m_takeBack->start();
        return;
    }
    takeKeysBack();
}

void PickerPanel::pointerWentDown()
{
    if (!m_waiting || (pointerOverPanel && pointerOverPanel())) {
        return;
    }
    clickedElsewhere();
}

void PickerPanel::clickedElsewhere()
{
    const PickerRequest request = *m_waiting;
    dismiss();
    hide(m_reduceMotion());
    if (const QPointer<BrantleModel> held = model) {
        held->road().notOpened(request);
    }
}

void PickerPanel::leaveUnanswered(bool hidePanel)
{
    const QPointer<BrantleModel> held = model;
    if (!m_waiting || held == nullptr) {
        return;
    }
    const PickerRequest request = *m_waiting;
    dismiss();
    if (hidePanel) {
        hide(true);
    }
    held->road().deliverUnanswered(request, Why::Unanswered::Cause::quit);
}

void PickerPanel::takeKeysBack()
{
    // On X11 the panel asks for the keys back; where the window manager refuses, it still stays above the others,
    // waiting for a click. A Wayland client cannot take the keys: the panel stays open until clicked or activated.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr || !m_panel->isVisible()) {
        return;
    }
    m_panel->raise();
    m_panel->activateWindow();
    // a window manager may refuse a request that comes after the new window's own; the server gives the keys to
    // a mapped window directly, with the current time so an older stamp of ours cannot lose to it
    if (m_panel->windowHandle() != nullptr && m_panel->windowHandle()->isExposed()) {
        xcb_set_input_focus(x11->connection(),
            XCB_INPUT_FOCUS_PARENT,
            static_cast<xcb_window_t>(m_panel->winId()),
            XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
    }
}

void PickerPanel::copyLink()
{
    const QPointer<BrantleModel> held = model;
    if (!m_waiting || held == nullptr) {
        return;
    }
    if (QClipboard *board = held->desktop().mac.pasteboard()) {
        board->clear();
        board->setText(QString::fromStdString(m_waiting->url.absoluteString()));
    }
    const PickerRequest request = *m_waiting;
    dismiss();
    handKeysBack();
    hide(m_reduceMotion());
    held->road().closedWithoutOpening(request, Words::notOpenedCopied());
}

void PickerPanel::cancel()
{
    if (!m_waiting) {
        return;
    }
    const PickerRequest request = *m_waiting;
    dismiss();
    handKeysBack();
    hide(m_reduceMotion());
    if (const QPointer<BrantleModel> held = model) {
        held->road().closedWithoutOpening(request, Words::notOpenedClosed());
    }
}

void PickerPanel::handKeysBack()
{
    QWidget *const before = m_before;
    m_before = nullptr;
    if (before != nullptr && before->isVisible() && isKey && isKey()) {
        before->activateWindow();
    }
}

void PickerPanel::dismiss()
{
    m_waiting.reset();
    m_presses->stop();
    m_takeBack->stop();
    if (m_monitor != nullptr) {
        qApp->removeEventFilter(m_monitor.get());
        m_monitor.reset();
    }
}

void PickerPanel::hide(bool immediately)
{
    m_motion.hide(m_panel, immediately);
}

std::optional<std::string> PickerPanel::firstLetter(std::string_view characters)
{
    const QList<uint> points = QString::fromUtf8(characters.data(), static_cast<qsizetype>(characters.size())).toUcs4();
    if (points.isEmpty()) {
        return std::nullopt;
    }
    const auto point = static_cast<char32_t>(points.first());
    if (!QChar::isLetter(point)) {
        return std::nullopt;
    }
    return QString::fromUcs4(&point, 1).toStdString();
}

bool PickerPanel::handleKeyEvent(const QKeyEvent &event)
{
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(event);
    return key && handleKey(key->code, key->characters, key->flags);
}

bool PickerPanel::isAsking() const
{
    return isKey() && m_waiting;
}

bool PickerPanel::handleKey(std::uint16_t code, const std::string &characters, std::uint64_t flags)
{
    if (!isAsking()) {
        return false;
    }
    const PickerRequest &request = *m_waiting;
    PickerKeys::Key key;
    if ((flags & Flags::command) != 0) {
        const std::string lower = QString::fromStdString(characters).toLower().toStdString();
        if (lower == "r" && LinkKind::of(request.url) == LinkKind::web() && request.url.host()) {
            m_state->setRemember(!m_state->remember());
            return true;
        }
        if (lower != "c") {
            return false;
        }
        key.value = PickerKeys::Key::Copy{};
    } else {
        switch (code) {
        case 36:
        case 76:
            key.value = PickerKeys::Key::Enter{};
            break;
        case 48:
            if ((flags & Flags::shift) != 0) {
                key.value = PickerKeys::Key::Previous{};
            } else {
                key.value = PickerKeys::Key::Next{};
            }
            break;
        case 53:
            key.value = PickerKeys::Key::Escape{};
            break;
        case 123:
            key.value = PickerKeys::Key::Previous{};
            break;
        case 124:
            key.value = PickerKeys::Key::Next{};
            break;
        case 125:
            key.value = PickerKeys::Key::Down{};
            break;
        case 126:
            key.value = PickerKeys::Key::Up{};
            break;
        default:
            if (const std::optional<int> digit = PickerKeys::digit(code)) {
                key.value = PickerKeys::Key::Digit{*digit};
            } else if (std::optional<std::string> letter = firstLetter(characters)) {
                key.value = PickerKeys::Key::Letter{std::move(*letter)};
            } else {
                return false;
            }
        }
    }

    std::vector<std::string> titles;
    titles.reserve(request.choices.size());
    for (const Browsers::Choice &choice : request.choices) {
        titles.push_back(choice.title);
    }
    const int columns = PickerGrid::columns(static_cast<int>(titles.size()));
    const PickerKeys::Action action = PickerKeys::handle(key, titles, m_state->focus(), columns);
    if (const auto *chosen = std::get_if<PickerKeys::Action::Choose>(&action.value)) {
        choose(chosen->index, (flags & Flags::shift) != 0);
    } else if (const auto *focus = std::get_if<PickerKeys::Action::Focus>(&action.value)) {
        m_state->setFocus(focus->index);
    } else if (std::holds_alternative<PickerKeys::Action::Cancel>(action.value)) {
        cancel();
    } else if (std::holds_alternative<PickerKeys::Action::Copy>(action.value)) {
        copyLink();
    } else if (model != nullptr && model->desktop().beep) {
        model->desktop().beep();
    }
    return true;
}

} // namespace brantle
