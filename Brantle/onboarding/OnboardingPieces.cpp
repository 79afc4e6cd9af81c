// The small views of the first-run pages: glass panes, drawn symbols, the choice card and illustration.
#include "Brantle/onboarding/OnboardingPieces.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/onboarding/OnboardingFlow.h"
#include "BrantleCore/Browsers.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/CastShadow.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionPieces.h"

namespace brantle
{

using gantrix::Font::plain11_5;
using gantrix::Font::rounded12Semibold;
using gantrix::Font::system12Medium;
using gantrix::Font::system15Semibold;

namespace
{

// the picker: three tiles over two lines, as the picker lists browsers over their profiles
void paintPickerGrid(QPainter &painter, const QRectF &box, const QColor &color)
{
    // Draws on a 16×16 design grid scaled to the box. The three 4×4 tiles start at x = 1, 6 and 11
    // and span 1 to 15. Below them are bars 14 and 9 wide. save and restore leave the caller's
    // painter as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = 0; i < 3; ++i) {
        painter.drawRoundedRect(QRectF(1 + i * 5.0, 1.5, 4, 4), 1, 1);
    }
    painter.drawRoundedRect(QRectF(1, 8.5, 14, 2), 1, 1);
    painter.drawRoundedRect(QRectF(1, 12.5, 9, 2), 1, 1);
    painter.restore();
}

// one stem that splits into two arrows, pointing up; the desktop's icons have no such mark
void paintBranch(QPainter &painter, const QRectF &box, const QColor &color)
{
    // A 1.7-wide stroke on the 16 grid. The stem rises from the bottom to a fork at 9.5, and each
    // arm bends to x = 4 or 12.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    painter.setPen(QPen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath lines;
    lines.moveTo(8, 15);
    lines.lineTo(8, 9.5);
    lines.lineTo(4, 5.5);
    // The arms stop at y = 4, just inside the arrowheads' base at 4.4, so the heads cover the
    // round caps.
    lines.lineTo(4, 4);
    lines.moveTo(8, 9.5);
    lines.lineTo(12, 5.5);
    lines.lineTo(12, 4);
    painter.drawPath(lines);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const double x : {4.0, 12.0}) {
        QPainterPath head;
        // Each head is a filled triangle with its tip at y = 0.5 and a base 5.2 wide, centred on
        // its arm.
        head.moveTo(x, 0.5);
        head.lineTo(x + 2.6, 4.4);
        head.lineTo(x - 2.6, 4.4);
        head.closeSubpath();
        painter.drawPath(head);
    }
    painter.restore();
}

// two chain links across the diagonal
void paintLink(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translating to the centre puts the design's origin in the middle, so the links span −8 to 8.
    // A turn of −45° lays them from lower left to upper right on screen.
    painter.translate(box.center());
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    painter.rotate(-45);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The two 9.5-wide links overlap between −1.5 and 1.5, which reads as interlocked.
    painter.drawRoundedRect(QRectF(-8, -3, 9.5, 6), 3, 3);
    painter.drawRoundedRect(QRectF(-1.5, -3, 9.5, 6), 3, 3);
    painter.restore();
}

// a browser as the web's globe: the outline, one meridian and the equator
void paintGlobe(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    // An inset of 1.25 keeps the 1.5 pen inside the box. The meridian is an ellipse 6 wide centred
    // on x = 8.
    painter.drawEllipse(QRectF(1.25, 1.25, 13.5, 13.5));
    painter.drawEllipse(QRectF(5, 1.25, 6, 13.5));
    painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    painter.restore();
}

double textHeight(const QFont &font, const QString &text, double width)
{
    const QFontMetricsF metrics(font);
    // The width is clamped to at least 1 so a very narrow card still measures. The 1e6 height
    // leaves the wrap unbounded, and the result is rounded up to whole pixels.
    return std::ceil(metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::TextWordWrap, text).height());
}

gantrix::ColorScheme schemeOf(const QWidget *widget)
{
    return gantrix::ViewEnv::of(widget).colorScheme;
}

// The choice card's layout from left to right: padding, badge, spacing, text, spacing, mark,
// padding. heightForWidth and paintEvent both use these values.
constexpr double choicePadding = 16;
constexpr double badgeSide = 34;
constexpr double choiceSpacing = 12;
constexpr double markSide = 18;

// the illustration's fixed sizes
constexpr double partSpacing = 12;
constexpr double dashWidth = 36;
constexpr double dashHeight = 4;
constexpr double arrowSide = 22;
constexpr double rowWidth = 190;
// Each row is a 22 icon with 6 above and 6 below, 34 in all.
constexpr double rowHeight = 6 + 22 + 6;

/// The first row, the one marked, at full strength; the others faded.
double rowOpacity(std::size_t row)
{
    // The same factor fades both the painted rows and their cast shadows.
    return row == 0 ? 1.0 : 0.6;
}
constexpr double rowSpacing = 8;

} // namespace

// Centres a square as large as the rect's shorter side. A 22×18 rect, for example, gives an 18×18
// box 2 in from the left. The five shapes painted here are tried first, and any other name goes to
// the kit's symbol table.
void paintPageSymbol(QPainter &painter, const QRectF &rect, std::string_view symbol, const QColor &color)
{
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    if (symbol == "circle") {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // For an 18 mark the line is 1.5. The inset of side/16 plus half the line is 1.875, which
        // keeps the stroke inside the box.
        const double line = std::max(1.2, side / 12);
        painter.setPen(QPen(color, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(
            box.adjusted(side / 16 + line / 2, side / 16 + line / 2, -side / 16 - line / 2, -side / 16 - line / 2));
        painter.restore();
        return;
    }
    if (symbol == "square.grid.3x1.below.line.grid.1x2") {
        paintPickerGrid(painter, box, color);
        return;
    }
    if (symbol == "arrow.triangle.branch") {
        paintBranch(painter, box, color);
        return;
    }
    if (symbol == "link") {
        paintLink(painter, box, color);
        return;
    }
    if (symbol == "safari") {
        paintGlobe(painter, box, color);
        return;
    }
    // the desktop has no such mark: the nearest the kit's table holds
    if (symbol == "option") {
        symbol = "key.option";
    }
    gantrix::Symbol::paint(painter, box, symbol, color);
}

GlassPane::GlassPane(double radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    // The shadow gets the same radius as the painted card so the two outlines meet.
    gantrix::GlassCard::castShadow(this, radius);
}

void GlassPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::GlassCard::paint(painter, QRectF(rect()), m_radius, schemeOf(this));
}

SymbolView::SymbolView(std::string symbol,
    double pointSize,
    QSize frame,
    std::optional<gantrix::DynamicColor> ink,
    QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_pointSize(pointSize)
    , m_ink(ink)
{
    // The frame is fixed, and the symbol is drawn in a pointSize square at its centre.
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    gantrix::AccessibleMark::hide(this);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    QPainter painter(this);
    // For a 22×18 frame and a size of 13, the box starts at (4.5, 2.5).
    const QRectF box((width() - m_pointSize) / 2, (height() - m_pointSize) / 2, m_pointSize, m_pointSize);
    // With no ink given, the accent's ink is read from the environment on each paint, so the
    // symbol follows changes of accent.
    paintPageSymbol(painter, box, m_symbol, (m_ink ? *m_ink : env.accent.ink).resolve(env.colorScheme));
}

ChoiceCard::ChoiceCard(std::string symbol,
    const QString &title,
    const QString &detail,
    bool chosen,
    std::function<void()> choose,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_title(title)
    , m_detail(detail)
{
    // The card is checkable so its state reads as checked or unchecked. setChosen also sets the
    // focus policy.
    setCheckable(true);
    setChosen(chosen);
    // one element for assistive technology: both texts, checked while chosen; its actions choose, as a click does
    setAccessibleName(title + QStringLiteral(", ") + detail);
    gantrix::AccessibleMark::set(this, {QAccessible::RadioButton, false, false, true, true});
    // Height for width lets the layout give a narrow card more height when its texts wrap.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    gantrix::GlassCard::castShadow(this, 14);
    // A click only forwards to choose, which may be empty. What the card then shows comes from
    // whoever calls setChosen.
    connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] {
        if (choose) {
            choose();
        }
    });
}

void ChoiceCard::setChosen(bool chosen)
{
    setChecked(chosen);
    // the card not chosen still takes a click and the focus command of assistive technology
    setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
}

// Up and Left step back, Down and Right step forward, among the cards that are direct children of
// the same parent, in child order. With two cards, Down on the first focuses the second and clicks
// it, choosing it as a radio button would. At either end nothing moves and the key is still
// consumed. Other keys go to the base class.
void ChoiceCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1
        : key == Qt::Key_Down || key == Qt::Key_Right         ? 1
                                                              : 0;
    if (step == 0 || parentWidget() == nullptr) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    const QList<ChoiceCard *> group = parentWidget()->findChildren<ChoiceCard *>(Qt::FindDirectChildrenOnly);
    const qsizetype next = group.indexOf(this) + step;
    if (next >= 0 && next < group.size()) {
        group.at(next)->setFocus(Qt::TabFocusReason);
        group.at(next)->click();
    }
}

double ChoiceCard::textWidth(double width) const
{
    // At a width of 480: 480 − 32 − 34 − 12 − 12 − 18 = 372 for the texts.
    return width - 2 * choicePadding - badgeSide - choiceSpacing - choiceSpacing - markSide;
}

int ChoiceCard::heightForWidth(int width) const
{
    const double textW = textWidth(width);
    // The 3 between title and detail matches detailY in paintEvent.
    const double text = textHeight(system15Semibold(), m_title, textW) + 3 + textHeight(plain11_5(), m_detail, textW);
    // The badge sets the floor. Texts 20 tall give 32 + 34 = 66. A title of 18 plus a detail of 28
    // gives 32 + 49 = 81.
    return static_cast<int>(std::ceil(2 * choicePadding + std::max(badgeSide, text)));
}

QSize ChoiceCard::sizeHint() const
{
    // 480 is the preferred width and 240 the narrowest the card asks for, each with its matching
    // height.
    return {480, heightForWidth(480)};
}

QSize ChoiceCard::minimumSizeHint() const
{
    return {240, heightForWidth(240)};
}

void ChoiceCard::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    const gantrix::ColorScheme scheme = env.colorScheme;
    const bool isChosen = chosen();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    gantrix::GlassCard::paint(painter, card, 14, scheme);
    if (isChosen) {
        QColor border = env.accent.ink.resolve(scheme);
        // The chosen border is the accent's ink at 85% of its own alpha, stroked 1.5 inside the
        // card's 14 radius.
        border.setAlphaF(border.alphaF() * 0.85F);
        gantrix::Look::strokeInside(painter, card, 14, 1.5, border);
    }
    if (hasFocus()) {
        QColor ring = env.accent.ink.resolve(scheme);
        ring.setAlphaF(0.45F);
        // The focus ring is pushed out half a pixel with a radius of 14.5, so it sits just outside
        // the chosen border.
        gantrix::Look::strokeInside(painter, card.adjusted(-0.5, -0.5, 0.5, 0.5), 14.5, 1, ring);
    }

    // the badge
    const QRectF badge(choicePadding, choicePadding, badgeSide, badgeSide);
    const QPainterPath badgeShape = gantrix::Look::continuousRoundedRect(badge, 9);
    if (isChosen) {
        gantrix::Look::fillAccent(painter, badgeShape, env.accent, scheme);
    } else {
        painter.fillPath(badgeShape, gantrix::Surface::subtle().resolve(scheme));
    }
    // The symbol is 15 square at the centre of the 34 badge, in on-accent ink when chosen and
    // secondary ink otherwise.
    const QRectF symbolBox(badge.center().x() - 7.5, badge.center().y() - 7.5, 15, 15);
    paintPageSymbol(painter,
        symbolBox,
        m_symbol,
        (isChosen ? gantrix::Ink::onAccent() : gantrix::Ink::secondary()).resolve(scheme));

    // the texts
    const double textX = badge.right() + choiceSpacing;
    // The text width comes from the actual width, just as heightForWidth computes it, so the texts
    // fit the height the layout gave.
    const double textW = textWidth(width());
    const double titleH = textHeight(system15Semibold(), m_title, textW);
    painter.setFont(system15Semibold());
    painter.setPen(gantrix::Ink::primary().resolve(scheme));
    painter.drawText(QRectF(textX, choicePadding, textW, titleH), Qt::TextWordWrap, m_title);
    painter.setFont(plain11_5());
    painter.setPen(gantrix::Ink::secondary().resolve(scheme));
    const double detailY = choicePadding + titleH + 3;
    painter.drawText(QRectF(textX, detailY, textW, textHeight(plain11_5(), m_detail, textW)),
        Qt::TextWordWrap,
        m_detail);

    // the mark
    const QRectF mark(width() - choicePadding - markSide, choicePadding, markSide, markSide);
    if (isChosen) {
        paintPageSymbol(painter, mark, "checkmark.circle.fill", env.accent.ink.resolve(scheme));
    } else {
        paintPageSymbol(painter, mark, "circle", gantrix::Ink::tertiary().resolve(scheme));
    }
}

SplitIllustration::SplitIllustration(BrantleModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // decorative: nothing for assistive technology
    gantrix::AccessibleMark::hide(this);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The dashes are made before the shadows are set up, as a child placed at the dash slot of the
    // current geometry.
    remakeDashes();
    // the rows' card shadows fall past the drawing's edges (the last row's below it)
    gantrix::CastShadow::cast(this,
        gantrix::CastShadow::reach(gantrix::GlassCard::shadow(gantrix::ColorScheme::light)),
        [this] {
            const gantrix::ShadowSpec card = gantrix::GlassCard::shadow(gantrix::ViewEnv::of(this).colorScheme);
            std::vector<gantrix::CastShadow::Shape> shapes;
            const std::vector<QRectF> places = rows();
            for (std::size_t i = 0; i < places.size(); ++i) {
                gantrix::ShadowSpec shadow = card;
                shadow.opacity *= rowOpacity(i);
                shapes.push_back({places[i], 10, shadow});
            }
            return shapes;
        });
    // A change of apps or settings can change which browsers are drawn, so both signals reread.
    model.subscribe(&BrantleModel::appsChanged, this, [this](const std::vector<AppInfo> &) {
        reread();
    });
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        reread();
    });
}

gantrix::FlowDashes *SplitIllustration::dashes() const
{
    // Null when the dashes have been deleted, or when the held widget is not FlowDashes.
    return qobject_cast<gantrix::FlowDashes *>(m_dashes.data());
}

void SplitIllustration::reread()
{
    if (!m_model) {
        return;
    }
    std::vector<AppInfo> shown =
        OnboardingFlow::illustrated(Browsers::visible(m_model->apps(), m_model->settings().browsers));
    if (shown == m_browsers) {
        return;
    }
    m_browsers = std::move(shown);
    updateGeometry();
    if (m_dashes) {
        m_dashes->setGeometry(geometry().dashes.toAlignedRect());
    }
    gantrix::CastShadow::changed(this);
    update();
}

// The cache is keyed by font, so a different font measures afresh.
QSizeF SplitIllustration::capsuleSize() const
{
    // measured once per font: every frame of the marching dashes asks for the drawing's geometry
    const QFont font = rounded12Semibold();
    if (!m_capsule || m_capsule->first != font) {
        const QFontMetricsF metrics(font);
        const double text = std::ceil(metrics.horizontalAdvance(QString::fromLatin1(exampleHost)));
        // Width is 12 padding + 13 link symbol + 6 gap + text + 12 padding. Height is 7 + the
        // larger of 13 and the line height + 7.
        m_capsule.emplace(font, QSizeF(12 + 13 + 6 + text + 12, 7 + std::max(13.0, std::ceil(metrics.height())) + 7));
    }
    return m_capsule->second;
}

QSizeF SplitIllustration::contentSize() const
{
    const auto count = static_cast<double>(m_browsers.size());
    // Three browsers, for example, give 3·34 + 2·8 = 118. With none, both the height and the
    // column are 0, and only the capsule, dashes and arrow count.
    const double columnHeight = count > 0 ? count * rowHeight + (count - 1) * rowSpacing : 0;
    // every row is as wide as the usual one: a long name is elided on its one line
    const double column = m_browsers.empty() ? 0 : rowWidth;
    // From left to right: capsule, 12, dashes 36, 4, arrow 22, 12, then the 190 column when there
    // is one.
    return {capsuleSize().width() + partSpacing + dashWidth + 4 + arrowSide + partSpacing + column, columnHeight};
}

SplitIllustration::Geometry SplitIllustration::geometry() const
{
    const QSizeF capsule = capsuleSize();
    const QSizeF content = contentSize();
    // Rounded so the parts land on whole pixels. A widget 600 wide with content 500 wide starts at
    // x = 50. Every part is centred on the vertical middle.
    const double x0 = std::round((width() - content.width()) / 2);
    const double mid = height() / 2.0;

    Geometry g;
    g.capsule = QRectF(x0, mid - capsule.height() / 2, capsule.width(), capsule.height());
    const double splitX = g.capsule.right() + partSpacing;
    g.dashes = QRectF(splitX, mid - dashHeight / 2, dashWidth, dashHeight);
    g.arrow = QRectF(g.dashes.right() + 4, mid - arrowSide / 2, arrowSide, arrowSide);
    double y = mid - content.height() / 2;
    for (std::size_t i = 0; i < m_browsers.size(); ++i) {
        // The rows stack down from the top of the centred column, 8 apart, in the order of the
        // browsers, so row i belongs to m_browsers[i].
        g.rows.emplace_back(g.arrow.right() + partSpacing, y, rowWidth, rowHeight);
        y += rowHeight + rowSpacing;
    }
    return g;
}

std::vector<QRectF> SplitIllustration::rows() const
{
    return geometry().rows;
}

QSize SplitIllustration::sizeHint() const
{
    const QSizeF content = contentSize();
    // As tall as the tallest of the capsule, the arrow and the column.
    return {static_cast<int>(std::ceil(content.width())),
        static_cast<int>(std::ceil(std::max({capsuleSize().height(), arrowSide, content.height()})))};
}

void SplitIllustration::remakeDashes()
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    // The old dashes are deleted and new ones made in the current accent ink. The new child is
    // shown explicitly, since a child added after its parent is already visible stays hidden until
    // shown.
    delete m_dashes;
    m_dashColor = env.accent.ink.resolve(env.colorScheme);
    m_dashes = new gantrix::FlowDashes(QPointF(0, 0.5), QPointF(1, 0.5), m_dashColor, 1, 2, this);
    m_dashes->setGeometry(geometry().dashes.toAlignedRect());
    m_dashes->show();
}

void SplitIllustration::resizeEvent(QResizeEvent *event)
{
    // The dashes are a child widget that layout never moves, so they are placed again on each
    // resize.
    QWidget::resizeEvent(event);
    if (m_dashes) {
        m_dashes->setGeometry(geometry().dashes.toAlignedRect());
    }
}

bool SplitIllustration::event(QEvent *event)
{
    // the dashes keep the colour they were made with: a new appearance or accent (or a new place in a tree that
    // sets them) makes them afresh
    const QEvent::Type type = event->type();
    if (type == gantrix::ViewEnv::changeType() || type == QEvent::ParentChange || type == QEvent::Polish
        || type == QEvent::Show) {
        const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
        // The dashes are remade only when the resolved ink really differs. The drawing is
        // repainted for each of these events.
        if (env.accent.ink.resolve(env.colorScheme) != m_dashColor) {
            remakeDashes();
        }
        update();
    }
    return QWidget::event(event);
}

void SplitIllustration::paintEvent(QPaintEvent *event)
{
    // each frame of the marching dashes repaints their small area through this drawing: only the parts that reach
    // into the area asked for are drawn again
    const QRectF dirty(event->rect());
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    const gantrix::ColorScheme scheme = env.colorScheme;
    const Geometry g = geometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // the link
    const QColor onAccent = gantrix::Ink::onAccent().resolve(scheme);
    const gantrix::ShadowSpec glow = gantrix::colorShadow(env.accent.top.resolve(scheme), 0.4, 10, 0);
    // The glow spreads past the capsule, so it is drawn whenever the dirty area meets the capsule
    // enlarged by the glow's reach.
    if (dirty.intersects(g.capsule.marginsAdded(gantrix::CastShadow::reach(glow)))) {
        gantrix::Look::paintShadow(painter, g.capsule, g.capsule.height() / 2, glow);
    }
    if (dirty.intersects(g.capsule)) {
        gantrix::Look::fillAccent(painter, gantrix::Look::capsule(g.capsule), env.accent, scheme);
        const QRectF link(g.capsule.left() + 12, g.capsule.center().y() - 6.5, 13, 13);
        paintPageSymbol(painter, link, "link", onAccent);
        painter.setFont(rounded12Semibold());
        painter.setPen(onAccent);
        // The host text fills from 6 after the link symbol to 12 short of the capsule's right
        // edge.
        painter.drawText(
            QRectF(link.right() + 6, g.capsule.top(), g.capsule.right() - 12 - link.right() - 6, g.capsule.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QString::fromLatin1(exampleHost));
    }

    // the split: the branch symbol turned a quarter clockwise
    if (dirty.intersects(g.arrow)) {
        painter.save();
        // Turning a quarter about the arrow's centre makes the upward branch point right, towards
        // the rows. The symbol is drawn in a box centred on that origin.
        painter.translate(g.arrow.center());
        painter.rotate(90);
        paintPageSymbol(painter,
            QRectF(-arrowSide / 2, -arrowSide / 2, arrowSide, arrowSide),
            "arrow.triangle.branch",
            env.accent.ink.resolve(scheme));
        painter.restore();
    }

    // the browsers, the first one marked; each card with the shadow around it
    const QMarginsF cardReach = gantrix::CastShadow::reach(gantrix::GlassCard::shadow(scheme));
    for (std::size_t i = 0; i < g.rows.size(); ++i) {
        const QRectF row = g.rows[i];
        // A card's shadow reaches past the card, so a row is skipped only when the dirty area
        // misses the card and its shadow both.
        if (!dirty.intersects(row.marginsAdded(cardReach))) {
            continue;
        }
        const bool first = i == 0;
        painter.save();
        // The opacity is set inside save and restore so it fades just this row.
        painter.setOpacity(rowOpacity(i));
        gantrix::GlassCard::paint(painter, row, 10, scheme);
        const QRectF icon(row.left() + 10, row.center().y() - 11, 22, 22);
        if (m_model) {
            const QIcon appIcon = m_model->catalog().icon(m_browsers[i].id);
            painter.drawPixmap(icon.topLeft(), appIcon.pixmap(QSize(22, 22), devicePixelRatioF()));
        }
        const double checkSide = 14;
        const double nameX = icon.right() + 8;
        // The name runs from 40 past the row's left edge. On the first row it ends 32 short of the
        // right edge, leaving 14 for the check plus 8 of gap, so 118 wide; on the others it ends
        // 10 short, so 140 wide. max(0, …) keeps the width from going negative.
        const double nameRight = row.right() - 10 - (first ? checkSide + 8 : 0);
        painter.setFont(system12Medium());
        painter.setPen(gantrix::Ink::primary().resolve(scheme));
        const QString name = QFontMetricsF(system12Medium())
                                 .elidedText(QString::fromStdString(m_browsers[i].name),
                                     Qt::ElideRight,
                                     std::max(0.0, nameRight - nameX));
        painter.drawText(QRectF(nameX, row.top(), std::max(0.0, nameRight - nameX), row.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            name);
        if (first) {
            paintPageSymbol(painter,
                QRectF(row.right() - 10 - checkSide, row.center().y() - checkSide / 2, checkSide, checkSide),
                "checkmark.circle.fill",
                env.accent.ink.resolve(scheme));
        }
        painter.restore();
    }
}

} // namespace brantle
