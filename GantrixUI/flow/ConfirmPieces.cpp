// Confirmation pieces: the pending request, the red danger button, the sheet and its host.
#include "GantrixUI/flow/ConfirmPieces.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FramesDoneDialog.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/SheetSize.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionState.h"
#include "Platform/KeyAdapter.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

// Key codes are compared with `MacKey::code` from `platform::KeyAdapter`, not with Qt key values;
// Escape cancels, and either of the two Return codes may confirm.
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t enterKey = 76;
// the card's width, in either form
constexpr int sheetWidth = 380;

using platform::qs;

/// The black scrim of the in-place form: clicks on it are swallowed and dismiss nothing.
class Scrim final : public QWidget
{
public:
    // The scrim covers the whole host and is the parent of the in-place card, so the card is
    // positioned in the scrim's coordinates.
    explicit Scrim(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    // Darkens everything behind the card with black at 0.35 alpha, then draws the card's shadow
    // around its geometry; the shadow is painted here because the card clips its own painting to
    // its rounded rect.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(0.35 * 255)));
        // `findChild` finds the card only while one is attached; without it only the dark fill is
        // drawn.
        if (auto *const card = findChild<ConfirmSheet *>()) {
            const QRectF frame = card->geometry();
            painter.setRenderHint(QPainter::Antialiasing);
            Look::paintShadow(painter, frame, Radius::r18, colorShadow(Qt::black, 0.35, 18, 8));
        }
    }
    // Press, release and double-click are accepted so they end at the scrim and are not passed on
    // to the host.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

/// Fades `layer` from `from` to `to` with `anim` (at once without one); `done` runs at the end.
void fade(QWidget *layer, double from, double to, std::optional<Anim> anim, std::function<void()> done)
{
    // With no animation, `done` runs at once and the layer's fade state is left as it was.
    if (!anim) {
        done();
        return;
    }
    // The start value is set before the animation runs, so a fade-in shows the layer at `from` (0)
    // on its first frame and not fully drawn.
    MotionState &state = MotionState::of(layer);
    state.fade = from;
    state.changed();
    auto *const animation = new MotionAnimation(*anim, layer);
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer, [layer, animation, from, to] {
        MotionState &moving = MotionState::of(layer);
        // The animated value is clamped to 0 to 1 so the fade never leaves that range.
        moving.fade = std::clamp(animation->at(from, to), 0.0, 1.0);
        moving.changed();
    });
    // On finishing, the animation frees itself and runs `done`; then fade is reset to 1. After a
    // fade-out, `done` has already hidden the layer, so the reset does not flash it back.
    QObject::connect(animation, &QAbstractAnimation::finished, layer, [layer, animation, done = std::move(done)] {
        animation->deleteLater();
        done();
        // drawn directly again once it rests
        MotionState &rest = MotionState::of(layer);
        rest.fade = 1;
        rest.changed();
    });
    animation->run();
}

} // namespace

CountedConfirm::CountedConfirm(std::int64_t count,
    std::string title,
    std::string line,
    std::string button,
    bool returnConfirms,
    std::function<void()> run)
    : count(count)
    , title(std::move(title))
    , line(std::move(line))
    , button(std::move(button))
    , returnConfirms(returnConfirms)
    , run(std::move(run))
{
}

// Counts of 1 or less, including 0 and negatives, skip the pending request and run the action
// directly; a missing `run` makes that a no-op. For example, count 3 is stored and shown, while
// count 1 runs at once.
void CountedConfirm::ask(PendingConfirm &pending) const
{
    if (count > 1) {
        pending.set(*this);
        return;
    }
    if (run) {
        run();
    }
}

PendingConfirm::PendingConfirm(QObject *parent)
    : QObject(parent)
{
}

// `changed` is emitted on every call, even when the value is unchanged; `ConfirmCount::follow`
// compares ids so the same request is not rebuilt.
void PendingConfirm::set(std::optional<CountedConfirm> value)
{
    m_value = std::move(value);
    Q_EMIT changed();
}

// Press and release each start an animation of the press mix; `paintEvent` blends scale and
// opacity by that mix.
DangerButton::DangerButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    QFont font = Font::system12Medium();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::pressed, this, [this] {
        animatePress(true);
    });
    connect(this, &QAbstractButton::released, this, [this] {
        animatePress(false);
    });
}

// Disabled returns 0.4 whether pressed or not, so the disabled look does not change on press.
double DangerButton::opacity(bool enabled, bool pressed)
{
    if (!enabled) {
        return 0.4;
    }
    return pressed ? 0.85 : 1.0;
}

double DangerButton::scale(bool pressed, bool reduced)
{
    return pressed && !reduced ? 0.97 : 1.0;
}

// The 28 and 12 match the 14 and 6 insets `paintEvent` uses for the text, so the label fits
// exactly inside the capsule.
QSize DangerButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 28, metrics.height() + 12};
}

// Only points inside the capsule count as hits; clicks in the rectangle's corners outside the
// rounded ends do nothing.
bool DangerButton::hitButton(const QPoint &pos) const
{
    return Look::capsule(rect()).contains(QPointF(pos));
}

// Each press or release starts a new animation from the current mix, so releasing halfway through
// a press animates back from that point.
void DangerButton::animatePress(bool down)
{
    auto *const animation = new MotionAnimation(Motion::animation(MotionSpec::press), this);
    const double from = m_mix;
    const double to = down ? 1.0 : 0.0;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation, from, to] {
        m_mix = animation->at(from, to);
        update();
    });
    animation->run();
    connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    // When the app draws still frames, the mix jumps straight to its target.
    m_mix = Motion::drawsStill() ? to : m_mix;
    update();
}

void DangerButton::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale is computed for the pressed state and blended by the mix. For example, with mix
    // 0.5 it is 1 + (0.97 − 1) × 0.5 = 0.985; with reduced motion `scale` gives 1, so the button
    // never shrinks.
    const double pressedScale = scale(true, env.reduceMotion());
    const double shown = 1 + (pressedScale - 1) * m_mix;
    const QPointF centre = QRectF(rect()).center();
    // Translating to the centre, scaling, then translating back makes the button shrink about its
    // centre and not toward its top-left corner.
    painter.translate(centre);
    painter.scale(shown, shown);
    painter.translate(-centre);
    const double fullOpacity = opacity(isEnabled(), false);
    // Opacity blends from the unpressed to the pressed value by the mix. Enabled, with mix 1, this
    // gives 0.85; disabled stays 0.4 throughout.
    painter.setOpacity(fullOpacity + (opacity(isEnabled(), true) - fullOpacity) * m_mix);
    const QRectF bounds = rect();
    painter.fillPath(Look::capsule(bounds), Ink::danger().resolve(env.colorScheme));
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.25 * 255)), 1));
    // The half-point inset puts the 1-point white rim on whole pixels inside the edge. The focus
    // ring below uses 1.5 so its 2-point stroke sits just inside that rim.
    painter.drawPath(Look::capsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
    if (hasFocus()) {
        painter.setPen(QPen(env.accent.top.resolve(env.colorScheme), 2));
        painter.drawPath(Look::capsule(bounds.adjusted(1.5, 1.5, -1.5, -1.5)));
    }
    painter.setPen(Surface::dangerLabel().resolve(env.colorScheme));
    painter.setFont(font());
    painter.drawText(bounds.adjusted(14, 6, -14, -6), Qt::AlignCenter, text());
}

// The sheet keeps its own copy of the request, so it keeps working after the pending request is
// cleared.
ConfirmSheet::ConfirmSheet(CountedConfirm confirm, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_confirm(std::move(confirm))
    , m_dismiss(std::move(dismiss))
{
    setFixedWidth(sheetWidth);
    setAccessibleName(qs(m_confirm.title));
    auto *const column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    auto *const title = new QLabel(qs(m_confirm.title), this);
    title->setFont(Font::system15Semibold());
    title->setObjectName(QStringLiteral("title"));
    auto *const line = new QLabel(qs(m_confirm.line), this);
    line->setFont(Font::plain13());
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("line"));
    column->addWidget(title);
    column->addWidget(line);
    auto *const buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->addStretch(1);
    m_cancel = new PillButton(qs(Copy::Doing::cancel()), false, false, this);
    m_danger = new DangerButton(qs(m_confirm.button), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_danger);
    column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, &ConfirmSheet::cancel);
    connect(m_danger, &QAbstractButton::clicked, this, &ConfirmSheet::confirmNow);
    const ViewEnv env = ViewEnv::of(this);
    // One palette is copied from the title and reused for the line, with only its text colour
    // swapped to secondary.
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Ink::primary().resolve(env.colorScheme));
    title->setPalette(palette);
    palette.setColor(QPalette::WindowText, Ink::secondary().resolve(env.colorScheme));
    line->setPalette(palette);
}

// `run` is copied to a local before `m_dismiss`, because dismissing clears the pending request and
// starts tearing this sheet down; the copy keeps the action callable. Running it afterwards lets
// it set a new request, which `follow` shows in place of this one.
void ConfirmSheet::confirmNow()
{
    // the request goes first, so that its action may put up a new one
    const std::function<void()> run = m_confirm.run;
    if (m_dismiss) {
        m_dismiss();
    }
    if (run) {
        run();
    }
}

void ConfirmSheet::cancel()
{
    if (m_dismiss) {
        m_dismiss();
    }
}

void ConfirmSheet::keyPressEvent(QKeyEvent *event)
{
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(*event);
    if (key && key->code == escapeKey) {
        cancel();
        return;
    }
    if (key && (key->code == returnKey || key->code == enterKey)) {
        // without returnConfirms, Return does nothing here, and never reaches a dialog's default button; a held
        // Return confirms once
        if (m_confirm.returnConfirms && KeyPolicy::isPress(*event)) {
            confirmNow();
        }
        return;
    }
    // Keys other than Escape and Return go to the base class and may reach parent widgets.
    QWidget::keyPressEvent(event);
}

void ConfirmSheet::setInPlace(bool inPlace)
{
    m_inPlace = inPlace;
    update();
}

void ConfirmSheet::paintEvent(QPaintEvent *)
{
    // The backdrop is fetched at each paint, so it reflects the current scheme.
    Backdrop backdrop = Backdrop::of(this);
    // nothing blurs what lies behind a card inside a window, nor behind a sheet: the glass is drawn opaque
    backdrop.opaque = true;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // In the dialog form, the window gives the shape, so the backdrop fills the whole rect without
    // clipping or border.
    if (!m_inPlace) {
        backdrop.paint(painter, bounds);
        return;
    }
    painter.setClipPath(Look::continuousRoundedRect(bounds, Radius::r18));
    backdrop.paint(painter, bounds);
    painter.setClipping(false);
    Look::strokeInside(painter, bounds, Radius::r18, 1, Surface::cardStroke().resolve(backdrop.scheme));
}

// `content` becomes the only item in the host's layout; the in-place scrim is a child laid over
// it, outside the layout.
ConfirmCount::ConfirmCount(QWidget *content, PendingConfirm *pending, bool inPlace, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_pending(pending)
    , m_inPlace(inPlace)
{
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // A null `pending` is never connected, so the host shows nothing except what `follow` finds
    // now.
    if (pending != nullptr) {
        connect(pending, &PendingConfirm::changed, this, &ConfirmCount::follow);
    }
    // Called once here so that a request already pending when the host is built is shown at once.
    follow();
}

// The dialog is parented to the top-level window and not to this host, so it is deleted here;
// otherwise it would outlive the host.
ConfirmCount::~ConfirmCount()
{
    if (m_dialog) {
        delete m_dialog.data();
    }
}

void ConfirmCount::follow()
{
    // Both a destroyed or missing `PendingConfirm` and an empty value count as "nothing pending".
    const std::optional<CountedConfirm> *const value = m_pending ? &m_pending->value() : nullptr;
    if (value == nullptr || !value->has_value()) {
        m_shown.reset();
        tearDown();
        return;
    }
    // The same request (same id) signalled again leaves the current card in place; a new id
    // replaces it.
    if (m_shown == (*value)->id) {
        return;
    }
    tearDown();
    m_shown = (*value)->id;
    // `dismiss` holds a `QPointer`, so calling it after the pending object is destroyed does
    // nothing.
    QPointer<PendingConfirm> pending = m_pending;
    auto dismiss = [pending] {
        if (pending) {
            pending->set(std::nullopt);
        }
    };
    if (m_inPlace) {
        auto *const layer = new Scrim(this);
        // The scrim is marked and named as a dialog for assistive technology, titled with the
        // request.
        AccessibleMark::set(layer, {QAccessible::Dialog, false, true});
        layer->setAccessibleName(QString::fromStdString((*value)->title));
        layer->setGeometry(rect());
        m_sheet = new ConfirmSheet(**value, dismiss, layer);
        m_sheet->setInPlace(true);
        // The sheet is sized to its contents and then centred. For example, in an 800×600 host a
        // 380×200 card lands at (210, 200).
        m_sheet->adjustSize();
        m_sheet->move((width() - m_sheet->width()) / 2, (height() - m_sheet->height()) / 2);
        m_overlay = layer;
        layer->show();
        layer->raise();
        // Focus goes to the sheet so Escape and Return reach its `keyPressEvent`.
        m_sheet->setFocus();
        fade(layer, 0, 1, Motion::timing(MotionSpec::quick, ReduceMotion::of(this)), [] {});
        return;
    }
    // a sheet is a window of its own here: a dialog of this window, titled, of a fixed size
    auto *const dialog = new FramesDoneDialog<QDialog>(window(), Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QString::fromStdString((*value)->title));
    auto *const layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet = new ConfirmSheet(**value, dismiss, dialog);
    layout->addWidget(m_sheet);
    SheetSize::keep(dialog, sheetWidth);
    // a dialog closed by the system counts as cancelled
    connect(dialog, &QDialog::rejected, this, [this, dismiss] {
        // After the host has cleared `m_shown`, a late rejection dismisses nothing.
        if (m_shown) {
            dismiss();
        }
    });
    m_dialog = dialog;
    dialog->adjustSize();
    // Centred on the window's geometry, in screen coordinates, because the dialog is a top-level
    // window.
    const QPoint centre = window()->geometry().center();
    dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2);
    dialog->show();
    m_sheet->setFocus();
}

void ConfirmCount::tearDown()
{
    // The pointers are cleared before the fade, so `follow` and `resizeEvent` stop treating the
    // outgoing layer as the current one while it fades.
    if (m_overlay) {
        QWidget *const overlay = m_overlay;
        m_overlay = nullptr;
        // it fades out taking neither clicks nor keys (a second Return must not run the action again), then goes
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Focus is cleared only if it lies inside the overlay, so key presses stop reaching the
        // old sheet.
        if (QWidget *const focused = QApplication::focusWidget(); focused && overlay->isAncestorOf(focused)) {
            focused->clearFocus();
        }
        fade(overlay, 1, 0, Motion::timing(MotionSpec::exit, ReduceMotion::of(this)), [overlay] {
            overlay->hide();
            overlay->deleteLater();
        });
    }
    if (m_dialog) {
        QDialog *const dialog = m_dialog;
        m_dialog = nullptr;
        // Disconnecting first stops the `rejected` handler, so closing this dialog cannot dismiss
        // the request that replaces it.
        dialog->disconnect(this);
        dialog->hide();
        dialog->deleteLater();
    }
    // In both forms the sheet is a child of what is being removed, so only the pointer is cleared
    // here.
    m_sheet = nullptr;
}

// Only the in-place form tracks resizes: the scrim is resized to cover the host and the card is
// re-centred. The dialog form keeps its position.
void ConfirmCount::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay) {
        m_overlay->setGeometry(rect());
        if (m_sheet) {
            m_sheet->move((width() - m_sheet->width()) / 2, (height() - m_sheet->height()) / 2);
        }
    }
}

} // namespace gantrix
