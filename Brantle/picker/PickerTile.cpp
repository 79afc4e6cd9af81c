// ChoiceTile: one picker choice drawn with its icon, profile badge, title, digit and focus or pick marks.
#include "Brantle/picker/PickerTile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/Words.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/MotionState.h"

namespace brantle
{

namespace
{

// The paddings, row spacing and title line count are shared by sizeHint and paintTile, so the
// measured height matches the painted rows.
constexpr double sidePadding = 6;
constexpr double topPadding = 8;
constexpr double rowSpacing = 5;
constexpr int titleLines = 2;

QFont badgeFont()
{
    // The badge font is built once, on first use, and reused for every tile.
    static const QFont font = gantrix::FontSpec{10, QFont::Bold, true}.font();
    return font;
}

double lineHeight(const QFont &font)
{
    // The result is rounded up to whole pixels; for example, a font height of 14.2 gives 15.
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

ChoiceTile::ChoiceTile(Browsers::Choice choice,
    std::optional<int> number,
    QIcon icon,
    std::function<void()> action,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_choice(std::move(choice))
    , m_number(number)
    , m_icon(std::move(icon))
{
    // Without WA_Hover the tile would get no HoverEnter or HoverLeave events, and event() could
    // not track m_hover.
    setAttribute(Qt::WA_Hover);
    // Keyboard focus stays with the panel. The highlight is m_focused, set by setFocused.
    setFocusPolicy(Qt::NoFocus);
    // The width is fixed at 112; the height comes from sizeHint.
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setAccessibleName(QString::fromStdString(m_choice.label()));
    setAccessibleDescription(hint(m_number));
    // The action is moved into the lambda and runs on each click, including clicks from press().
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        action();
    });
    gantrix::AccessibleControl::adopt(this);
}

std::optional<int> ChoiceTile::number(int index)
{
    // Indexes 0 to 8 map to the digits 1 to 9, and any other index gets no digit. For example,
    // index 8 gives 9, and index 9 gives nullopt.
    return index >= 0 && index < 9 ? std::optional<int>(index + 1) : std::nullopt;
}

double ChoiceTile::scale(std::optional<int> chosen, int index)
{
    // An empty chosen never equals an index, so no tile grows before a pick.
    return chosen == index ? chosenScale : 1.0;
}

double ChoiceTile::opacity(std::optional<int> chosen, int index)
{
    // With nothing chosen every tile stays at full opacity. After a pick only the picked tile
    // stays at 1, and the others drop to 0.35.
    return !chosen || *chosen == index ? 1.0 : fadedOpacity;
}

QString ChoiceTile::badgeLetter(const std::string &title)
{
    const QString text = QString::fromStdString(title);
    if (text.isEmpty()) {
        return {};
    }
    // a letter outside the basic plane is two UTF-16 units
    const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toUpper();
}

QString ChoiceTile::subtitle(const Browsers::Choice &choice)
{
    // A choice without a profile gets a single blank, so the second line still has text to draw.
    return choice.target.profile ? QString::fromStdString(choice.appName) : QStringLiteral(" ");
}

QString ChoiceTile::hint(std::optional<int> number)
{
    return number ? QString::fromStdString(Words::pressNumber(*number)) : QString();
}

void ChoiceTile::setFocused(bool focused)
{
    // Only a real change repaints and notifies assistive technology.
    if (m_focused != focused) {
        m_focused = focused;
        update();
        announceFocus();
    }
}

void ChoiceTile::addAccessStates(QAccessible::State &state) const
{
    // the keys move the highlight while the panel keeps the keyboard: the highlight is what Return opens
    state.focusable = true;
    // The highlight is reported as both focus and selection, so a screen reader treats it as the
    // current item.
    state.focused = m_focused;
    state.selectable = true;
    state.selected = m_focused;
}

void ChoiceTile::announceFocus()
{
    // Nothing is sent when no assistive technology is listening.
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    changed.focused = true;
    changed.selected = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    // A single state change carries both the focused and the selected flag.
    QAccessible::updateAccessibility(&stateEvent);
    // the bus carries the focused state of a state change only: the selected one needs its own event
    gantrix::AccessibleControl::changed(this, gantrix::AccessibleControl::Change::selected);
    // tellFocus also moves the assistive focus here, but only when this tile now holds the
    // highlight.
    tellFocus();
}

void ChoiceTile::tellFocus()
{
    // All three must hold: the tile is highlighted, its window is active, and assistive technology
    // is on.
    if (m_focused && isActiveWindow() && QAccessible::isActive()) {
        QAccessibleEvent focusEvent(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

void ChoiceTile::setMark(double scale, double opacity)
{
    m_scale = scale;
    m_opacity = opacity;
    // the whole tile (fill, ring, hover and content) grows about its centre, past its own edges, which its own
    // painting cannot pass: the kit's motion drawing does that
    gantrix::MotionState &state = gantrix::MotionState::of(this);
    // The scale goes to the kit's motion state rather than to this painter, so the tile can be
    // drawn past its own edges.
    state.growScale = scale;
    state.changed();
    update();
}

QSize ChoiceTile::sizeHint() const
{
    // The height is 8 + 44 + 5 + title + 5 + second line + 8. For example, a two-line title of 30
    // with a 14-pixel second line gives 114.
    const double title = gantrix::Look::ElidedText::height(QString::fromStdString(m_choice.title),
        gantrix::Font::system12Medium(),
        textWidth,
        titleLines);
    const double height =
        topPadding + iconSide + rowSpacing + title + rowSpacing + lineHeight(gantrix::Font::plain11_5()) + topPadding;
    return QSize(width, static_cast<int>(std::ceil(height)));
}

bool ChoiceTile::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hover = event->type() == QEvent::HoverEnter;
        update();
    }
    // The focus event is queued, so it runs after every widget has handled the activation.
    if (event->type() == QEvent::WindowActivate && m_focused) {
        // after the window's activation is told, which happens once every widget heard of it; its states are as
        // they were: only the focus moves here
        QMetaObject::invokeMethod(this, &ChoiceTile::tellFocus, Qt::QueuedConnection);
    }
    return QAbstractButton::event(event);
}

void ChoiceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
}

void ChoiceTile::paintTile(QPainter &painter) const
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    const gantrix::ColorScheme scheme = env.colorScheme;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The mark's opacity fades everything the tile paints, from the fill to the digit.
    painter.setOpacity(m_opacity);
    const QRectF shape(rect());
    const QPainterPath outline = gantrix::Look::continuousRoundedRect(shape, radius);
    // A focused tile gets an accent fill at 18% of its alpha and a 1.5 ring at 80%. The hover fill
    // shows only on tiles without focus.
    if (m_focused) {
        QColor fill = env.accent.top.resolve(scheme);
        fill.setAlphaF(static_cast<float>(fill.alphaF() * 0.18));
        painter.fillPath(outline, fill);
        QColor ink = env.accent.ink.resolve(scheme);
        ink.setAlphaF(static_cast<float>(ink.alphaF() * 0.8));
        gantrix::Look::strokeInside(painter, shape, radius, 1.5, ink);
    } else if (m_hover) {
        painter.fillPath(outline, gantrix::Surface::subtle().resolve(scheme));
    }

    // the icon, with the profile's badge over its lower right corner
    const QRectF iconRect((shape.width() - iconSide) / 2, topPadding, iconSide, iconSide);
    // A null icon is replaced by the catalog's placeholder, so the tile never shows a gap.
    const QIcon &icon = m_icon.isNull() ? AppCatalog::placeholderIcon() : m_icon;
    icon.paint(&painter, iconRect.toAlignedRect());
    if (m_choice.target.profile) {
        // The 18-pixel badge sits 3 pixels past the icon's right and bottom edges, so it overhangs
        // the icon's corner.
        const QRectF badge(iconRect.right() - badgeSide + 3, iconRect.bottom() - badgeSide + 3, badgeSide, badgeSide);
        QPainterPath circle;
        circle.addEllipse(badge);
        gantrix::Look::fillAccent(painter, circle, env.accent, scheme);
        // The white ring has an alpha of 153 (60%). Insetting it by half a pixel keeps the 1-pixel
        // line inside the circle.
        painter.setPen(QPen(QColor(255, 255, 255, 153), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setFont(badgeFont());
        painter.setPen(gantrix::Ink::onAccent().resolve(scheme));
        painter.drawText(badge, Qt::AlignCenter, badgeLetter(m_choice.title));
    }

    // title and second line, centred under the icon
    const double textLeft = (shape.width() - textWidth) / 2;
    const QString title = QString::fromStdString(m_choice.title);
    const double titleTop = iconRect.bottom() + rowSpacing;
    // The title height is measured with the same font, width and line count as in sizeHint, so the
    // second line lands where the size was reserved.
    const double titleHeight =
        gantrix::Look::ElidedText::height(title, gantrix::Font::system12Medium(), textWidth, titleLines);
    painter.setPen(gantrix::Ink::primary().resolve(scheme));
    gantrix::Look::ElidedText::paint(painter,
        QRectF(textLeft, titleTop, textWidth, titleHeight),
        title,
        gantrix::Font::system12Medium(),
        titleLines,
        Qt::AlignHCenter);
    painter.setPen(gantrix::Ink::tertiary().resolve(scheme));
    gantrix::Look::ElidedText::paint(painter,
        QRectF(textLeft, titleTop + titleHeight + rowSpacing, textWidth, lineHeight(gantrix::Font::plain11_5())),
        subtitle(m_choice),
        gantrix::Font::plain11_5(),
        1,
        Qt::AlignHCenter);

    if (m_number) {
        painter.setFont(gantrix::Font::rounded12Semibold());
        painter.setPen(gantrix::Ink::tertiary().resolve(scheme));
        const QFontMetricsF metrics(painter.font());
        // The baseline is placed one ascent below 6, so the top of the digit sits 6 pixels from
        // the top-left corner.
        painter.drawText(QPointF(6, 6 + metrics.ascent()), QString::number(*m_number));
    }
}

} // namespace brantle
