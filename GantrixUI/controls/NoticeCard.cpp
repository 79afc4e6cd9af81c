// NoticeCard: the floating card reporting a finished task, with badge, preview and buttons.
#include "GantrixUI/controls/NoticeCard.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/PaintedPart.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/MotionPieces.h"

namespace gantrix
{

namespace
{

// room around the card for its shadow (radius 18, 8 down)
constexpr double marginX = 28;
// The card itself starts this far down inside the widget, and cardRect and layoutContent both
// offset by it.
constexpr double marginTop = 20;
// There is more room below than above because the shadow falls downward.
constexpr double marginBottom = 36;
constexpr double padX = 16;
constexpr double padY = 14;
// The badge disc is square. Its diameter also sets the minimum content height, since layoutContent
// takes the larger of it and the text column.
constexpr double badgeSize = 32;
constexpr double gap = 12;
constexpr double textSpacing = 3;
constexpr double cardRadius = 18;

// This is the preview's font; layoutContent and paintEvent must both use it so the measured and
// the painted heights agree.
QFont previewFont()
{
    return FontSpec{12.5, std::nullopt, false}.font();
}

QFont folderFont()
{
    QFont font = Font::plain11_5();
    font.setWeight(QFont::Medium);
    return font;
}

/// The folder link: the folder symbol and name in the accent ink.
class FolderLink final : public QAbstractButton
{
public:
    // The widget is sized to fit exactly: a 14-wide symbol slot, 4 of gap and the name's advance,
    // plus 2 in each direction so the focus ring fits inside the bounds.
    FolderLink(const QString &name, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(name);
        setFocusPolicy(Qt::StrongFocus);
        const QString help = QString::fromStdString(Copy::Doing::showFolder(name.toStdString()));
        setAccessibleName(help);
        setToolTip(help);
        const QFontMetricsF metrics(folderFont());
        setFixedSize(static_cast<int>(std::ceil(14 + 4 + metrics.horizontalAdvance(name))) + 2,
            static_cast<int>(std::ceil(metrics.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = env.accent.ink.resolve(env.colorScheme);
        const double h = height();
        // The symbol is drawn 12 wide at x 1, and the text starts at x 18, which matches the 14 +
        // 4 reserved in the constructor.
        Symbol::paint(painter, QRectF(1, (h - 12) / 2, 12, 12), "folder", ink);
        painter.setFont(folderFont());
        painter.setPen(ink);
        painter.drawText(QRectF(18, 0, width() - 18, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        // The focus ring is a 1.5 pen inset by half its width, so the stroke stays within the
        // widget's rectangle.
        if (hasFocus()) {
            QPen pen(ControlPaint::withOpacity(env.accent.top.resolve(env.colorScheme), 0.85));
            pen.setWidthF(1.5);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
    }
};

/// A painted line of the card, reachable by assistive technology as text where it is drawn.
QWidget *spokenText(const QString &text, QWidget *parent)
{
    // The widget paints nothing; it only sits over the text the card draws so assistive technology
    // finds it there. Being transparent to the mouse, it leaves clicks to the card underneath.
    auto *line = new QWidget(parent);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::set(line, {QAccessible::StaticText});
    line->setAccessibleName(text);
    return line;
}

} // namespace

// Fills the card's shape with a 55% translucent tint, dark or light to match the scheme.
void HUDBlur::paint(QPainter &painter, const QPainterPath &shape, bool dark)
{
    painter.fillPath(shape,
        dark ? QColor::fromRgbF(0.12F, 0.12F, 0.14F, 0.55F) : QColor::fromRgbF(0.96F, 0.96F, 0.97F, 0.55F));
}

NoticeCard::NoticeCard(NoticeOutcome outcome,
    std::optional<std::string> symbol,
    QString title,
    std::optional<QString> preview,
    std::optional<QString> detail,
    std::vector<Action> actions,
    std::optional<Folder> folder,
    double width,
    QWidget *parent)
    : QWidget(parent)
    , m_outcome(outcome)
    , m_symbol(std::move(symbol))
    , m_title(std::move(title))
    , m_preview(std::move(preview))
    , m_detail(std::move(detail))
    , m_folder(std::move(folder))
    , m_width(width)
{
    // Only the first two actions are kept.
    if (actions.size() > 2) {
        actions.resize(2);
    }
    m_actions = std::move(actions);
    setAccessibleName(m_title);
    for (const Action &action : m_actions) {
        auto *button = new PillButton(action.title, action.prominent, false, this);
        // The callback is copied into the click lambda, and an empty one makes the button do
        // nothing.
        connect(button, &QAbstractButton::clicked, this, [run = action.run] {
            if (run) {
                run();
            }
        });
        m_buttons.push_back(button);
    }
    // The ring is created after the check, so it stacks above the check. layoutContent gives both
    // the same disc rectangle.
    if (badge() == Badge::check) {
        m_check = new CheckDraw(badgeSize, this);
        // the thin light ring over the drawn check's disc, a child of its own that would cover a painted one
        m_ring = new PaintedPart(this, [](QPainter &painter, const QRect &ring) {
            Look::strokeInside(painter, ring, ring.width() / 2.0, 1, QColor::fromRgbF(1, 1, 1, 0.3F));
        });
    }
    if (m_preview) {
        m_previewText = spokenText(*m_preview, this);
    }
    if (m_detail) {
        m_detailText = spokenText(*m_detail, this);
    }
    if (m_folder) {
        m_folderLink = new FolderLink(m_folder->name, this);
        connect(m_folderLink, &QAbstractButton::clicked, this, [open = m_folder->open] {
            if (open) {
                open();
            }
        });
    }
    // Layout runs once here and fixes the widget's size. The width, text and buttons are all set
    // before this point.
    layoutContent();
}

NoticeCard::~NoticeCard() = default;

// A failed outcome always gets the warning badge, even when a symbol is given. Any other outcome
// shows the symbol if there is one, else the drawn check.
NoticeCard::Badge NoticeCard::badge(NoticeOutcome outcome, bool hasSymbol)
{
    if (outcome == NoticeOutcome::failed) {
        return Badge::warning;
    }
    return hasSymbol ? Badge::symbol : Badge::check;
}

// With m_width 360, the text width is 360 − 32 − 32 − 24 = 272. Widths under 88 give 0.
double NoticeCard::textWidth() const
{
    // the top row's trailing gap may shrink to 0, and the row's spacing still stands before it
    return std::max(0.0, m_width - 2 * padX - badgeSize - 2 * gap);
}

// The card fills the widget minus the shadow margins. Its height is the widget's height less 56,
// so it follows the fixed size set by layoutContent.
QRectF NoticeCard::cardRect() const
{
    return QRectF(marginX, marginTop, m_width, height() - marginTop - marginBottom);
}

// Lines are elided to at most two at the text width. Preview and detail follow the same rule with
// their own fonts.
QStringList NoticeCard::titleLines() const
{
    return Look::ElidedText::lines(m_title, Font::system13Semibold(), textWidth(), 2);
}

QStringList NoticeCard::previewLines() const
{
    return m_preview ? Look::ElidedText::lines(*m_preview, previewFont(), textWidth(), 2) : QStringList();
}

QStringList NoticeCard::detailLines() const
{
    return m_detail ? Look::ElidedText::lines(*m_detail, Font::plain11_5(), textWidth(), 2) : QStringList();
}

void NoticeCard::layoutContent()
{
    const double w = textWidth();
    // With the constants above, the text column starts at x 88 and the badge disc at (44, 34).
    const double left = marginX + padX + badgeSize + gap;
    if (m_check) {
        const QRect disc(static_cast<int>(marginX + padX),
            static_cast<int>(marginTop + padY),
            int(badgeSize),
            int(badgeSize));
        m_check->setGeometry(disc);
        m_ring->setGeometry(disc);
    }
    // Running height of the text column, starting with the title, whose text is painted rather
    // than placed as a widget.
    double text = Look::ElidedText::height(m_title, Font::system13Semibold(), w, 2);
    const auto place = [&](QWidget *line, const QString &shown, const QFont &font) {
        const double height = Look::ElidedText::height(shown, font, w, 2);
        // Each line sits textSpacing below the text before it. paintEvent advances its y the same
        // way, so these widgets cover exactly the painted text.
        line->setGeometry(QRectF(left, marginTop + padY + text + textSpacing, w, height).toAlignedRect());
        text += textSpacing + height;
    };
    if (m_preview) {
        place(m_previewText, *m_preview, previewFont());
    }
    if (m_detail) {
        place(m_detailText, *m_detail, Font::plain11_5());
    }
    if (m_folderLink) {
        // The link is raised by 1 and counted 2 shorter, which takes back its own 1 of padding
        // above and below so its text lines up with the column.
        m_folderLink->move(static_cast<int>(left), static_cast<int>(marginTop + padY + text + textSpacing) - 1);
        text += textSpacing + m_folderLink->height() - 2;
    }
    double content = std::max(badgeSize, text);
    if (!m_buttons.empty()) {
        double rowHeight = 0;
        for (QAbstractButton *button : m_buttons) {
            button->resize(button->sizeHint());
            rowHeight = std::max(rowHeight, static_cast<double>(button->height()));
        }
        const double rowTop = marginTop + padY + content + gap;
        double right = marginX + m_width - padX;
        // Buttons are placed from the right edge leftward with 8 between them, so the last action
        // ends flush with the right padding.
        for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
            right -= (*it)->width();
            (*it)->move(static_cast<int>(right), static_cast<int>(rowTop));
            right -= 8;
        }
        content += gap + rowHeight;
    }
    // The widget is the card plus its margins: m_width + 56 wide and content + 84 high. The
    // 32-high example with no buttons gives a height of 116.
    setFixedSize(static_cast<int>(std::ceil(m_width + 2 * marginX)),
        static_cast<int>(std::ceil(content + 2 * padY + marginTop + marginBottom)));
}

void NoticeCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The title is announced each time the card is shown, except when the view environment is
    // offscreen.
    if (!ViewEnv::of(this).offscreen) {
        Announce::post(m_title.toStdString());
    }
}

bool NoticeCard::event(QEvent *event)
{
    // A view environment change triggers a repaint so a new scheme or accent is drawn. The event
    // still goes on to QWidget.
    if (event->type() == ViewEnv::changeType()) {
        update();
    }
    return QWidget::event(event);
}

void NoticeCard::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    const bool dark = scheme == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const QPainterPath shape = Look::continuousRoundedRect(card, cardRadius);

    Look::paintShadow(painter, card, cardRadius, colorShadow(Qt::black, dark ? 0.45 : 0.16, 18, 8));
    // Offscreen, the tint is skipped and the wash below is fully opaque. On screen the wash is 82%
    // to 90% so the tint shows through.
    if (!env.offscreen) {
        HUDBlur::paint(painter, shape, dark);
    }
    QLinearGradient wash(card.topLeft(), card.bottomLeft());
    wash.setColorAt(0, ControlPaint::withOpacity(Surface::windowTop().resolve(scheme), env.offscreen ? 1 : 0.82));
    wash.setColorAt(1, ControlPaint::withOpacity(Surface::windowBottom().resolve(scheme), env.offscreen ? 1 : 0.9));
    painter.fillPath(shape, wash);
    // The accent glow is centred 8% across the top edge and fades out over a radius of 220.
    const QPointF glowCentre(card.left() + 0.08 * card.width(), card.top());
    QRadialGradient glowFill(glowCentre, 220, glowCentre, 2);
    glowFill.setColorAt(0, ControlPaint::withOpacity(env.accent.top.resolve(scheme), dark ? 0.22 : 0.14));
    glowFill.setColorAt(1, Qt::transparent);
    painter.fillPath(shape, glowFill);
    Look::strokeInside(painter, card, cardRadius, 1, Surface::cardStroke().resolve(scheme));
    // The edge highlight fades from the top to the card's vertical centre, so only the upper half
    // of the inner border is lit.
    QLinearGradient edge(card.topLeft(), QPointF(card.left(), card.center().y()));
    edge.setColorAt(0, ControlPaint::withOpacity(Surface::edgeLight().resolve(scheme), 0.6));
    edge.setColorAt(1, Qt::transparent);
    painter.setPen(QPen(QBrush(edge), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Look::innerBorder(card, cardRadius, 1));

    // the badge
    const QRectF disc(card.left() + padX, card.top() + padY, badgeSize, badgeSize);
    const Badge kind = badge();
    // For the check, only the glow is painted here, since the check and its ring are child widgets
    // drawn over it.
    if (kind == Badge::check) {
        // the drawn check is a child over its glow, with its ring above it
        Look::paintShadow(painter, disc, badgeSize / 2, colorShadow(env.accent.top.resolve(scheme), 0.35, 6, 2));
    } else if (kind == Badge::symbol) {
        Look::paintShadow(painter, disc, badgeSize / 2, colorShadow(env.accent.top.resolve(scheme), 0.35, 6, 2));
        Look::fillAccent(painter, Look::capsule(disc), env.accent, scheme);
        Symbol::paint(painter,
            QRectF(disc.center() - QPointF(7, 7), QSizeF(14, 14)),
            *m_symbol,
            Ink::onAccent().resolve(scheme));
    } else {
        painter.fillPath(Look::capsule(disc), Surface::subtle().resolve(scheme));
        Symbol::paint(painter,
            QRectF(disc.center() - QPointF(7, 7), QSizeF(14, 14)),
            "exclamationmark.triangle.fill",
            Ink::secondary().resolve(scheme));
    }
    // The check's ring comes from its own child widget. The symbol badge's ring is stroked at 0.3
    // and the warning's at 0.1.
    if (kind != Badge::check) {
        Look::strokeInside(painter,
            disc,
            badgeSize / 2,
            1,
            QColor::fromRgbF(1, 1, 1, kind == Badge::warning ? 0.1F : 0.3F));
    }

    // the text column
    const double x = disc.right() + gap;
    const double w = textWidth();
    double y = card.top() + padY;
    // Each block paints into a rectangle 1000 high, but the text is cut at two lines. y then
    // advances by the same height formula as layoutContent.
    const auto block = [&](const QString &text, const QFont &font, const DynamicColor &ink) {
        painter.setPen(ink.resolve(scheme));
        Look::ElidedText::paint(painter, QRectF(x, y, w, 1000), text, font, 2);
        y += Look::ElidedText::height(text, font, w, 2) + textSpacing;
    };
    block(m_title, Font::system13Semibold(), Ink::primary());
    if (m_preview) {
        block(*m_preview, previewFont(), Ink::secondary());
    }
    if (m_detail) {
        block(*m_detail, Font::plain11_5(), Ink::tertiary());
    }
}

} // namespace gantrix
