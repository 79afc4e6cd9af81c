// The undo line: its note slot, timer, capsule view and host with expiry and Ctrl+Z.
#include "GantrixUI/controls/UndoLine.h"

#include <cmath>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/FocusReturn.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"

namespace gantrix
{

namespace
{

constexpr int stripHeight = 60;
constexpr int maxWidth = 420;
constexpr int margin = 16;
constexpr int maxLines = 2;
// the arrow: 16 from the leading edge, 14 square, 12 before the sentence
constexpr int glyphLeading = 16;
constexpr int glyphSize = 14;
constexpr int glyphGap = 12;

/// A label that wraps into at most two lines and ends the second with an ellipsis; assistive technology still
/// reads the whole sentence.
class TwoLineLabel final : public QLabel
{
public:
    TwoLineLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setFont(Font::plain13());
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
    }
    QSize minimumSizeHint() const override { return {40, QFontMetrics(font()).height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(Look::ElidedText::height(text(), font(), width, maxLines)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const double height = Look::ElidedText::height(text(), font(), width(), maxLines);
        const QRectF area(0, (this->height() - height) / 2, width(), height);
        Look::ElidedText::paint(painter, area, text(), font(), maxLines);
    }
};

/// The capsule's shadow, a layer of its own just under it: it spills past the capsule's edges, over the content.
class LineShadow final : public QWidget
{
public:
    /// How far the shadow reaches past the capsule on every side (more below, where it falls).
    static constexpr int spill = 21;
    static constexpr int fall = 6;

    explicit LineShadow(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibleMark::hide(this);
    }

    /// Lies under a capsule at `capsule` (in the parent's coordinates).
    void follow(const QRect &capsule) { setGeometry(capsule.adjusted(-spill, -spill, spill, spill + fall)); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == ViewEnv::changeType()) {
            update();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = ViewEnv::of(this).colorScheme == ColorScheme::dark;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(spill, spill, -spill, -spill - fall);
        Look::paintShadow(painter, capsule, Radius::r18, colorShadow(Qt::black, dark ? 0.4 : 0.14, 14, fall));
    }
};

} // namespace

UndoNote::UndoNote(std::string text, std::function<void()> undo)
    : text(std::move(text))
    , undo(std::move(undo))
{
}

UndoNoteSlot::UndoNoteSlot(QObject *parent)
    : QObject(parent)
{
}

void UndoNoteSlot::set(std::optional<UndoNote> note)
{
    m_note = std::move(note);
    Q_EMIT changed();
}

OneShot::OneShot(QObject *parent)
    : QObject(parent)
{
}

void OneShot::start(std::chrono::milliseconds delay, std::function<void()> action)
{
    cancel();
    auto *const timer = new QTimer(this);
    timer->setSingleShot(true);
    // a coarse timer may end up to a twentieth early: a line must stay its whole time
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer, action = std::move(action)] {
        if (m_timer == timer) {
            m_timer = nullptr;
        }
        timer->deleteLater();
        action();
    });
    m_timer = timer;
    timer->start(delay);
}

void OneShot::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = nullptr;
}

UndoLineView::UndoLineView(const std::string &text, std::function<void()> undo, QWidget *parent)
    : QWidget(parent)
{
    setMaximumWidth(maxWidth);
    auto *const row = new QHBoxLayout(this);
    row->setContentsMargins(glyphLeading + glyphSize + glyphGap, 8, 8, 8);
    row->setSpacing(12);
    m_text = new TwoLineLabel(QString::fromStdString(text), this);
    row->addWidget(m_text, 1);
    addFlexibleGap(row, 8, 0);
    m_button = new PillButton(QString::fromStdString(Copy::Doing::undo()), false, false, this);
    connect(m_button, &QAbstractButton::clicked, this, [undo = std::move(undo)] {
        if (undo) {
            undo();
        }
    });
    row->addWidget(m_button);
    // one element holding the sentence and the button; the arrow is drawn, not a child
    AccessibleMark::set(this, {QAccessible::Grouping});
    setAccessibleName(m_text->text());
    applyInk();
}

QString UndoLineView::text() const
{
    return m_text->text();
}

QRectF UndoLineView::glyphRect() const
{
    return {glyphLeading, (height() - glyphSize) / 2.0, glyphSize, glyphSize};
}

QSize UndoLineView::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return {std::min(hint.width(), maxWidth), hint.height()};
}

bool UndoLineView::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType() || event->type() == QEvent::Polish) {
        applyInk();
    }
    return QWidget::event(event);
}

void UndoLineView::applyInk()
{
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Ink::primary().resolve(ViewEnv::of(this).colorScheme));
    m_text->setPalette(palette);
}

void UndoLineView::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, Surface::windowTop().resolve(env.colorScheme));
    fill.setColorAt(1, Surface::windowBottom().resolve(env.colorScheme));
    painter.fillPath(Look::continuousRoundedRect(bounds, Radius::r18), fill);
    Look::strokeInside(painter, bounds, Radius::r18, 1, Surface::cardStroke().resolve(env.colorScheme));
    Symbol::paint(painter, glyphRect(), "arrow.uturn.backward", env.accent.ink.resolve(env.colorScheme));
}

UndoLine::UndoLine(QWidget *content, UndoNoteSlot *slot, bool commandZ, bool reserves, QWidget *parent)
    : QWidget(parent)
    , m_slot(slot)
    , m_commandZ(commandZ)
    , m_reserves(reserves)
    , m_clock(new OneShot(this))
{
    auto *const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(content, 1);
    if (reserves) {
        // kept whether or not a line shows, so the content never moves
        m_strip = new QWidget(this);
        m_strip->setFixedHeight(stripHeight);
        column->addWidget(m_strip);
    }
    if (slot != nullptr) {
        connect(slot, &UndoNoteSlot::changed, this, &UndoLine::follow);
    }
    // where the keys were before they came into the line, to go back to once it goes; the line stays while it
    // has them and goes its whole time after they leave
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (m_line && m_line->isAncestorOf(now) && !m_line->isAncestorOf(old)) {
            // back from another window, the keys came from nowhere: the way back stays what it was
            if (old != nullptr) {
                m_focusBefore = old;
            }
            m_clock->cancel();
        } else if (m_line && m_line->isAncestorOf(old) && !m_line->isAncestorOf(now) && m_shown) {
            expireAfter(*m_shown);
        }
    });
    follow();
    // Ctrl+Z through the window's router, ahead of the menus' Undo, only while a line shows
    ShortcutRouter::addLocalOnShow(
        this,
        QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] {
            undoAndClear();
        },
        [this] {
            return m_takesZ;
        });
}

bool UndoLine::takesCommandZ() const
{
    return m_takesZ;
}

void UndoLine::undoAndClear()
{
    if (!m_slot || !m_slot->note()) {
        return;
    }
    // keys in the line stay there while the undo runs: what it brings back may take them (one move, one focus
    // told), else they go back to where they came from; the line goes once they left it
    const QPointer<QWidget> back = m_focusBefore;
    const QPointer<UndoLineView> line = m_line;
    const bool keysInLine = m_line && m_line->isAncestorOf(QApplication::focusWidget());
    m_keepLeaving = keysInLine;
    // cleared first, so the undo may show a note of its own
    const std::function<void()> undo = m_slot->note()->undo;
    m_slot->set(std::nullopt);
    m_keepLeaving = false;
    if (undo) {
        undo();
    }
    if (keysInLine && line && line->isAncestorOf(QApplication::focusWidget()) && FocusReturn::takes(back)) {
        back->setFocus(Qt::OtherFocusReason);
    }
    if (keysInLine && line) {
        line->hide();
        line->deleteLater();
    }
}

void UndoLine::expireAfter(const Uuid &id)
{
    m_clock->start(m_lifetime, [slot = m_slot, id, self = QPointer<UndoLine>(this)] {
        // a note that replaced this one keeps its own time
        if (!slot || !slot->note() || slot->note()->id != id) {
            return;
        }
        // a line that holds the keys of its window stays until they leave it
        QWidget *const keys = self && self->m_line ? self->window()->focusWidget() : nullptr;
        if (keys != nullptr && self->m_line->isAncestorOf(keys)) {
            return;
        }
        slot->set(std::nullopt);
    });
}

UndoLine::~UndoLine()
{
    // QWidget's destructor hides the children and so moves the focus, after this object's members are gone
    disconnect(m_focusWatch);
}

void UndoLine::follow()
{
    const bool showing = m_slot && m_slot->note().has_value();
    if (showing && m_shown == m_slot->note()->id) {
        return;
    }
    if (m_line && m_keepLeaving) {
        // an undo from the line's own button: the line goes once the undo placed the keys
        m_line = nullptr;
    } else if (m_line) {
        // a line leaving with the keys hands them back to where they came from, before Qt would pass them on to
        // whatever comes next in the window
        QWidget *back = m_focusBefore.data();
        if (m_line->isAncestorOf(QApplication::focusWidget()) && FocusReturn::takes(back)) {
            back->setFocus(Qt::OtherFocusReason);
        }
        m_line->hide();
        m_line->deleteLater();
        m_line = nullptr;
    }
    m_focusBefore = nullptr;
    if (m_shadow) {
        m_shadow->hide();
        m_shadow->deleteLater();
        m_shadow = nullptr;
    }
    m_clock->cancel();
    m_shown.reset();
    m_takesZ = false;
    if (!showing) {
        return;
    }
    const UndoNote note = *m_slot->note();
    m_shown = note.id;
    m_line = new UndoLineView(
        note.text,
        [this] {
            undoAndClear();
        },
        this);
    m_shadow = new LineShadow(this);
    m_takesZ = m_commandZ;
    place();
    m_shadow->show();
    m_shadow->raise();
    m_line->show();
    m_line->raise();
    if (!ViewEnv::of(this).offscreen) {
        Announce::post(announcement(note));
    }
    expireAfter(note.id);
}

void UndoLine::place()
{
    if (!m_line) {
        return;
    }
    // in the strip kept for it, or floating over the content's bottom
    const QRect area = m_reserves ? m_strip->geometry() : rect();
    const int room = std::max(0, area.width() - 2 * margin);
    const int width = std::min({room, maxWidth, m_line->sizeHint().width()});
    const int height = m_line->heightForWidth(width) > 0 ? m_line->heightForWidth(width) : m_line->sizeHint().height();
    const int x = area.left() + (area.width() - width) / 2;
    const int y = m_reserves ? area.top() + (area.height() - height) / 2 : area.bottom() + 1 - margin - height;
    m_line->setGeometry(x, y, width, height);
    if (m_shadow) {
        static_cast<LineShadow *>(m_shadow.data())->follow(m_line->geometry());
    }
}

bool UndoLine::focusNextPrevChild(bool next)
{
    // controls made after the line (a list drawn again) join the window's order behind it: it goes back to the end
    QWidget *undo = m_line ? m_line->undoButton() : nullptr;
    QWidget *last = nullptr;
    for (QWidget *each = window()->nextInFocusChain(); undo != nullptr && each != window();
         each = each->nextInFocusChain()) {
        if (isAncestorOf(each) && !m_line->isAncestorOf(each) && (each->focusPolicy() & Qt::TabFocus)) {
            last = each;
        }
    }
    if (last != nullptr && last->nextInFocusChain() != undo) {
        QWidget::setTabOrder(last, undo);
    }
    return QWidget::focusNextPrevChild(next);
}

void UndoLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace gantrix
