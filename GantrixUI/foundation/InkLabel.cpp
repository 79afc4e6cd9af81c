// Keeps a widget's text in a kit ink colour for the current appearance, and InkLabel itself.
#include "GantrixUI/foundation/InkLabel.h"

#include <cmath>

#include <QEvent>
#include <QPainter>

#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix
{

namespace
{

/// Applies the colour to the widget it watches at each event that may change which colour is right.
class InkFollower final : public QObject
{
public:
    // Parented to the watched widget, so it is deleted with it; followInk looks for an existing
    // follower first, so a widget normally has only one.
    InkFollower(QWidget *widget, std::optional<DynamicColor> ink, double opacity)
        : QObject(widget)
        , m_ink(ink)
        , m_opacity(opacity)
    {
        // applied at the first polish or paint, once the widget sits in its tree
        widget->installEventFilter(this);
    }

    // The new colour is applied at once, because no watched event may come before the next paint.
    void set(QWidget *widget, std::optional<DynamicColor> ink, double opacity)
    {
        m_ink = ink;
        m_opacity = opacity;
        apply(widget);
    }

    void setDimsWhenDisabled(QWidget *widget, bool dims)
    {
        m_dims = dims;
        apply(widget);
    }

    // Always returns false, so the widget still handles every event itself. Paint is included so a
    // change the other events missed is caught before the text is drawn.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::Show || type == QEvent::ParentChange || type == QEvent::Paint
            || type == ViewEnv::changeType()) {
            apply(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    // Resolves the ink, or the accent's ink when none is set, for the tree's scheme, then scales
    // its alpha by the opacity. With dimming on, the disabled colour keeps 45% of that alpha:
    // alpha 1 at opacity 0.5 gives 0.5 enabled and 0.225 disabled. With dimming off, the disabled
    // colour is the same as the enabled one.
    void apply(QWidget *widget) const
    {
        const ViewEnv env = ViewEnv::of(widget);
        QColor color = (m_ink ? *m_ink : env.accent.ink).resolve(env.colorScheme);
        color.setAlphaF(static_cast<float>(color.alphaF() * m_opacity));
        QPalette palette = widget->palette();
        QColor dimmed = color;
        if (m_dims) {
            dimmed.setAlphaF(color.alphaF() * 0.45F);
        }
        // Leaves an unchanged palette alone; setting it again from inside a Paint event would ask
        // for another paint each time.
        if (palette.color(QPalette::WindowText) == color && palette.color(QPalette::ButtonText) == color
            && palette.color(QPalette::Disabled, QPalette::WindowText) == dimmed) {
            return;
        }
        // Sets all three text roles, so the colour holds whichever role the widget draws with.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, color);
            palette.setColor(QPalette::Disabled, role, dimmed);
        }
        widget->setPalette(palette);
    }

    std::optional<DynamicColor> m_ink;
    double m_opacity;
    bool m_dims = true;
};

// Searches only the widget's direct children and returns the first follower found, or null.
InkFollower *followerOf(QWidget *widget)
{
    for (QObject *child : widget->children()) {
        // not a QObject subclass of its own, so found by its C++ type
        if (auto *follower = dynamic_cast<InkFollower *>(child)) {
            return follower;
        }
    }
    return nullptr;
}

} // namespace

// Reuses an existing follower, so repeated calls never stack several filters on one widget.
void followInk(QWidget *widget, std::optional<DynamicColor> ink, double opacity)
{
    if (InkFollower *follower = followerOf(widget)) {
        follower->set(widget, ink, opacity);
        return;
    }
    new InkFollower(widget, ink, opacity);
}

InkLabel::InkLabel(const QString &text, const QFont &font, DynamicColor ink, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(font);
    followInk(this, ink);
}

void InkLabel::setInk(DynamicColor ink, double opacity)
{
    followInk(this, ink, opacity);
}

void InkLabel::setDimmedWhenDisabled(bool dimmed)
{
    // The constructor always made a follower through followInk, so this lookup finds one.
    followerOf(this)->setDimsWhenDisabled(this, dimmed);
}

void InkLabel::setElided(bool elided, Qt::TextElideMode mode)
{
    m_elided = elided;
    m_elideMode = mode;
    // Ignored lets a layout give the label less width than its text needs; minimumSizeHint then
    // reports width 0.
    setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateGeometry();
}

void InkLabel::setEvenDigits(bool even)
{
    m_evenDigits = even;
    updateGeometry();
    update();
}

QSize InkLabel::sizeHint() const
{
    const QSize own = QLabel::sizeHint();
    if (!m_evenDigits) {
        return own;
    }
    // one line: the text in its cells and the label's margins
    const QMargins margins = contentsMargins();
    // Text width rounded up, plus the left and right contents margins, plus margin() on each side:
    // 41.2 with no contents margins and margin 2 gives 42 + 4 = 46.
    const int width = static_cast<int>(std::ceil(EvenDigits::width(font(), text()))) + margins.left() + margins.right()
        + 2 * margin();
    return {width, own.height()};
}

QSize InkLabel::minimumSizeHint() const
{
    if (m_elided) {
        return {0, QLabel::minimumSizeHint().height()};
    }
    // With even digits the minimum equals the hint, so the label is never narrower than its cells.
    return m_evenDigits ? sizeHint() : QLabel::minimumSizeHint();
}

void InkLabel::paintEvent(QPaintEvent *event)
{
    if (!m_elided && !m_evenDigits) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    // dimmed when disabled, as an uncut label draws
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect box = contentsRect();
    if (!m_evenDigits) {
        // Elided text without even digits is always drawn left-aligned and vertically centred;
        // alignment() is not used here.
        painter.drawText(box,
            Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(text(), m_elideMode, box.width()));
        return;
    }
    // With even digits, the cut and the drawing both go through EvenDigits, so the cells keep
    // their width and the label's alignment is used.
    const QString shown = m_elided ? EvenDigits::elided(font(), text(), m_elideMode, box.width()) : text();
    EvenDigits::draw(painter, box, alignment(), shown);
}

} // namespace gantrix
