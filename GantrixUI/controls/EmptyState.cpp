// EmptyState: the placeholder of an empty list, with symbol tile, heading, line and button.
#include "GantrixUI/controls/EmptyState.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/glass/GlassBasics.h"

namespace gantrix
{

namespace
{

// All sizes are in points: a 24 margin round the column, a 96-high illustration band at the top, a
// 58-square tile with corner radius 16 centred in that band, and at most 340 of width for the
// explanatory line.
constexpr int margin = 24;
constexpr double illustration = 96;
constexpr double tile = 58;
constexpr double tileRadius = 16;
constexpr int maxLine = 340;

/// The heading, told to assistive technology as one.
class Heading final : public QLabel, public AccessibleControl
{
public:
    // the text is set once the heading is whole, so no description of a plain label is made and kept for it
    explicit Heading(QWidget *parent)
        : QLabel(parent)
    {
    }

    // Role and name are answered on request, so the name always follows the label's current text.
    QAccessible::Role accessRole() const override { return QAccessible::Heading; }
    QString accessName() const override { return text(); }
};

} // namespace

EmptyState::EmptyState(std::string symbol,
    QString title,
    QString line,
    std::optional<Action> action,
    bool prominent,
    QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
{
    m_title = new Heading(this);
    AccessibleControl::adopt(m_title);
    m_title->setText(title);
    m_title->setFont(Font::system15Semibold());
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_line = new QLabel(line, this);
    m_line->setFont(Font::plain13());
    m_line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_line->setWordWrap(true);
    if (action) {
        m_button = new PillButton(action->title, prominent, false, this);
        // The run function is captured by value; an Action whose run is empty gives a button that
        // does nothing when clicked.
        connect(m_button, &QAbstractButton::clicked, this, [run = action->run] {
            if (run) {
                run();
            }
        });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyColors();
    // The parts are placed at once at the hinted size, so their geometry is set before any Resize
    // event reaches event().
    resize(sizeHint());
    layoutParts(width(), true);
}

EmptyState::~EmptyState() = default;

double EmptyState::layoutParts(int width, bool place) const
{
    // a column of the illustration, the heading, the line (at most 340 wide) and the button, centred
    const int inner = std::max(0, width - 2 * margin);
    // Example at width 420: inner is 372, and the heading starts at 24 + 96 + 8 = 128.
    int y = margin + static_cast<int>(illustration) + 8;
    const int titleHeight = m_title->heightForWidth(inner);
    if (place) {
        m_title->setGeometry(margin, y, inner, titleHeight);
    }
    y += titleHeight + 4;
    // At width 420 the line is min(372, 340) = 340 wide, placed at x = (420 - 340) / 2 = 40.
    const int lineWidth = std::min(inner, maxLine);
    const int lineHeight = m_line->heightForWidth(lineWidth);
    if (place) {
        m_line->setGeometry((width - lineWidth) / 2, y, lineWidth, lineHeight);
    }
    y += lineHeight;
    if (m_button) {
        const QSize button = m_button->sizeHint();
        // A 16-point gap separates the line from the button; with no action there is neither gap
        // nor button height.
        y += 16;
        if (place) {
            m_button->setGeometry((width - button.width()) / 2, y, button.width(), button.height());
        }
        y += button.height();
    }
    // The bottom margin is counted, so the result is the full height heightForWidth and sizeHint
    // report.
    return y + margin;
}

void EmptyState::setLine(const QString &line)
{
    m_line->setText(line);
    // The new text can change the height needed for the width, so layouts are told before the
    // parts are placed again at the current width.
    updateGeometry();
    layoutParts(width(), true);
}

QSize EmptyState::sizeHint() const
{
    return QSize(420, heightForWidth(420));
}

int EmptyState::heightForWidth(int width) const
{
    // Measures only: with place false no child geometry changes, which lets this stay const.
    return static_cast<int>(layoutParts(width, false));
}

QRectF EmptyState::illustrationRect() const
{
    // The band spans the inner width at the top margin; paintEvent centres the glow, tile and
    // symbol on its centre.
    return QRectF(margin, margin, width() - 2 * margin, illustration);
}

void EmptyState::applyColors()
{
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    // Each label's text colour comes from its WindowText palette role, resolved for the current
    // colour scheme.
    const auto paint = [](QLabel *label, const DynamicColor &ink, ColorScheme s) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ink.resolve(s));
        label->setPalette(palette);
    };
    paint(m_title, Ink::primary(), scheme);
    paint(m_line, Ink::secondary(), scheme);
}

bool EmptyState::event(QEvent *event)
{
    // Both cases fall through to QWidget::event, so normal resize and event handling still run.
    if (event->type() == QEvent::Resize) {
        layoutParts(width(), true);
    } else if (event->type() == ViewEnv::changeType()) {
        applyColors();
        update();
    }
    return QWidget::event(event);
}

void EmptyState::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = illustrationRect().center();
    // the glow's 120-point frame spills over the illustration's 96 points, above and below
    const QRectF glowFrame(centre.x() - 80, centre.y() - 60, 160, 120);
    // The gradient fades from 30% accent at the centre to transparent at radius 70; the frame's
    // half height is 60, so the glow is clipped above and below.
    QRadialGradient glow(centre, 70, centre, 2);
    glow.setColorAt(0, ControlPaint::withOpacity(env.accent.top.resolve(scheme), 0.3));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(glowFrame, glow);

    const QRectF tileRect(centre.x() - tile / 2, centre.y() - tile / 2, tile, tile);
    // Painted in order shadow, accent fill, then a 1-point white inner stroke at 30%, so each
    // layer lies over the one before.
    Look::paintShadow(painter, tileRect, tileRadius, colorShadow(env.accent.top.resolve(scheme), 0.35, 8, 2));
    Look::fillAccent(painter, Look::continuousRoundedRect(tileRect, tileRadius), env.accent, scheme);
    Look::strokeInside(painter, tileRect, tileRadius, 1, QColor::fromRgbF(1, 1, 1, 0.3F));
    // The symbol is drawn in a 26-point square centred on the tile, in the on-accent ink.
    Symbol::paint(painter, QRectF(centre - QPointF(13, 13), QSizeF(26, 26)), m_symbol, Ink::onAccent().resolve(scheme));
}

} // namespace gantrix
