// The area sidebar of a tool window: tile looks, area tiles and the sidebar holding them.
#include "GantrixUI/flow/AreaSidebar.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/PaintedPart.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionModifiers.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "GantrixUI/motion/MotionState.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

// The tile's width. It is the width sizeHint gives, the room sideBySide allows for the title and
// count on one line, and the width the title wraps in when it takes two lines.
constexpr double tileWidth = 64;
// room around the icon square in its own widget, the same on every side so that its pulse is about its centre
constexpr double iconRoom = 12;
// The gap between the icon square's bottom and the title. The same gap separates the title from
// the count when they share a line.
constexpr double titleSpacing = 3;

// One font is used for measuring and for painting, so that sizeHint, place and paintTitle agree.
// It is the system 11 semibold face with its weight lowered to Medium.
QFont titleFont()
{
    QFont font = Font::system11Semibold();
    font.setWeight(QFont::Medium);
    return font;
}

/// What assistive technology sees of a tile: a button named by the area's title, selected while its area is, whose
/// value tells the busy state and the count.
class TileAccessible final : public QAccessibleWidget
{
public:
    // The tile is exposed as a Button. Its clicked(bool) signal is named as the controlling
    // signal, so assistive technology can link the tile's state changes to presses.
    explicit TileAccessible(AreaTile *tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    // The name is the area's title, and the value comes from AreaTileLook::accessibleValue. Every
    // other text kind falls back to the base widget's answer.
    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return qs(tile()->look().title);
        case QAccessible::Value:
            return qs(tile()->look().accessibleValue());
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // Every tile reports itself as selectable. It reports itself as selected only while its
    // current look is selected, so a selection change made through setLook shows up on the next
    // query.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tile()->look().selected;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // Only the standard press action is honoured; it clicks the tile as a mouse press would. Any
    // other action name is ignored.
    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            tile()->click();
        }
    }

private:
    // The factory below creates this wrapper only for objects whose class name is
    // gantrix::AreaTile, so the widget is always an AreaTile.
    AreaTile *tile() const { return static_cast<AreaTile *>(widget()); }
};

// Returning nullptr for any other class or object leaves those objects to Qt's other factories.
QAccessibleInterface *tileAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("gantrix::AreaTile") && object && object->isWidgetType()) {
        return new TileAccessible(static_cast<AreaTile *>(object));
    }
    return nullptr;
}

} // namespace

double AreaTileLook::busyFillWidth(double fraction)
{
    if (std::isnan(fraction)) {
        return 0.125 * 24;
    }
    if (fraction > 1) {
        return 24;
    }
    return std::max(fraction, 0.125) * 24;
}

// Unknown progress, an infinite or NaN fraction, or a magnitude above 1e12 all read as working.
// The bound keeps fraction × 100 within std::int64_t before llround. Example: 0.426 becomes
// llround(42.6) = 43.
std::string AreaTileLook::busyText(const std::optional<AreaBusy> &busy)
{
    if (!busy) {
        return {};
    }
    const auto *fraction = std::get_if<AreaBusy::Fraction>(&busy->value);
    // a percentage needs a finite fraction; anything else is still work in progress
    if (!fraction || !std::isfinite(fraction->value) || std::abs(fraction->value) > 1e12) {
        return Copy::Flow::working();
    }
    return Copy::Flow::busy(static_cast<std::int64_t>(std::llround(fraction->value * 100)));
}

// A count of 0, a negative count or no count gives an empty string even when countSpoken is set,
// matching hasBadge.
std::string AreaTileLook::spokenCount(const std::optional<std::int64_t> &count, const std::string &countSpoken)
{
    return count && *count >= 1 ? countSpoken : std::string();
}

// Example: busy with no badge gives only the busy text, and a badge with no busy state gives only
// the spoken count. When both are present they are joined with ", ".
std::string AreaTileLook::accessibleValue() const
{
    std::string value = busyText(busy);
    const std::string spoken = spokenCount(count, countSpoken);
    if (!spoken.empty()) {
        value += value.empty() ? spoken : ", " + spoken;
    }
    return value;
}

// The tile paints nothing itself; it draws through two child parts. The icon part paints into its
// inner square, and the title part is later stretched over the whole tile.
AreaTile::AreaTile(QWidget *parent)
    : QAbstractButton(parent)
    // drawn by the tile: the icon square (with room around it for its shadow and its pulse), and the title over the
    // square's shadow; clicks and assistive technology go to the tile
    , m_icon(new PaintedPart(this,
          [this](QPainter &painter, const QRect &) {
              paintIcon(painter, iconSquare());
          }))
    , m_title(new PaintedPart(this, [this](QPainter &painter, const QRect &) {
        paintTitle(painter);
    }))
{
    // A function-local static runs its initializer once, so the accessibility factory is installed
    // only when the first tile is built, not once per tile.
    static const bool accessible = (QAccessible::installFactory(&tileAccessible), true);
    Q_UNUSED(accessible)
    setFocusPolicy(Qt::TabFocus);
}

AreaTile::~AreaTile() = default;

// This is null until the first setLook creates the pulse.
BumpBase *AreaTile::bump() const
{
    return m_bump;
}

// The change test compares against the old look, so it must run before m_look is overwritten. The
// first look, or one with the same selection and busy state, sets the mixes directly; only a real
// change is animated. Changes to the title or count alone never animate.
void AreaTile::setLook(AreaTileLook look)
{
    const bool changed = m_shown && (look.selected != m_look.selected || look.busy != m_look.busy);
    m_look = std::move(look);
    if (!m_shown || !changed) {
        m_selectedMix = m_look.selected ? 1 : 0;
        m_busyMix = m_look.busy ? 1 : 0;
    } else {
        animateLook();
    }
    // the first look only sets the trigger: the icon pulses on later changes of `bumps`
    if (m_bump == nullptr) {
        m_bump = View::bump(m_icon, m_look.bumps, 1.12);
    } else {
        m_bump->setTrigger(m_look.bumps);
    }
    // followCount comes before place because place positions the count widget it creates.
    // followDashes reads the mixes set above.
    followCount();
    m_shown = true;
    setAccessibleName(qs(m_look.title));
    followDashes();
    place();
    updateGeometry();
    redraw();
}

// The icon part may draw from a cached picture, so calling update() on the tile alone would not
// refresh it.
void AreaTile::redraw()
{
    // the icon square may be drawn from a kept picture of its last pulse: it is told on its own
    update();
    m_icon->update();
    m_title->update();
}

// Starting from the mixes drawn now means a change that interrupts a running animation continues
// from the current frame instead of jumping. Each tick reads its target from m_look.
void AreaTile::animateLook()
{
    // Through the QPointer this is null once the previous animation has finished and been deleted,
    // so deleting it then does nothing.
    delete m_lookAnimation.data();
    m_fromSelected = m_selectedMix;
    m_fromBusy = m_busyMix;
    auto *animation = new MotionAnimation(Motion::spring(ReduceMotion::of(this)), this);
    m_lookAnimation = animation;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation] {
        m_selectedMix = animation->at(m_fromSelected, m_look.selected ? 1 : 0);
        m_busyMix = animation->at(m_fromBusy, m_look.busy ? 1 : 0);
        followDashes();
        redraw();
    });
    animation->run();
}

// The 40×32 icon is centred horizontally, 4 pixels from the top. In a 64-wide tile its left edge
// is at (64 − 40) / 2 = 12.
QRectF AreaTile::iconRect() const
{
    return {(width() - 40) / 2.0, 4, 40, 32};
}

// Example: a title 40 wide, plus the 3-pixel gap, plus a "7" about 7 wide totals about 50. That is
// at most 64, so they share one line. With no count, "0" is measured.
bool AreaTile::sideBySide() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF count(Font::rounded12Semibold());
    const double needed = title.horizontalAdvance(qs(m_look.title)) + titleSpacing
        + count.horizontalAdvance(QString::number(m_look.count.value_or(0)));
    return needed <= tileWidth;
}

// The height is 4 above the icon, 32 for the icon, 3 for the gap, the text, and 4 below, plus one
// more pixel after rounding. Side by side, the text is one line of the taller font. Stacked, it is
// up to two title lines, plus 1 and a count line when there is a badge.
QSize AreaTile::sizeHint() const
{
    const QFont font = titleFont();
    double textHeight = 0;
    if (m_look.hasBadge() && sideBySide()) {
        textHeight = std::max(QFontMetricsF(font).height(), QFontMetricsF(Font::rounded12Semibold()).height());
    } else {
        textHeight = Look::ElidedText::height(qs(m_look.title), font, tileWidth, 2);
        if (m_look.hasBadge()) {
            textHeight += 1 + QFontMetricsF(Font::rounded12Semibold()).height();
        }
    }
    return QSizeF(tileWidth, 4 + 32 + 3 + textHeight + 4).toSize() + QSize(0, 1);
}

// Removing the badge deletes the count widget, so a badge that returns later shows its number
// without rolling.
void AreaTile::followCount()
{
    if (!m_look.hasBadge()) {
        delete m_count;
        m_count = nullptr;
        return;
    }
    const auto value = static_cast<double>(*m_look.count);
    const QString digits = QString::number(*m_look.count);
    if (m_count == nullptr) {
        // a badge that appears shows its number; one already there rolls to the new number
        m_count = new RollingNumber(value, digits, Font::rounded12Semibold(), this);
        m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
        // the tile itself says its count
        AccessibleMark::hide(m_count);
        m_count->show();
    } else if (value != m_count->value()) {
        m_count->setValue(value, digits);
    }
    // The ink is set on every look, so a selection change recolours an unchanged count.
    m_count->setInk(m_look.selected ? Ink::primary() : Ink::secondary());
}

// The icon part is grown by iconRoom on each side, so the shadow and the pulse around the square
// are not clipped at the part's edges.
void AreaTile::place()
{
    const double room = iconRoom;
    m_icon->setGeometry(iconRect().adjusted(-room, -room, room, room).toAlignedRect());
    m_title->setGeometry(rect());
    if (m_count == nullptr) {
        return;
    }
    const QSize size = m_count->sizeHint();
    if (sideBySide()) {
        // on the title's baseline, after it
        const QFontMetricsF countMetrics(Font::rounded12Semibold());
        const TitleLine line = titleLine(m_count->text());
        // This is the distance from the count widget's top to its baseline, assuming the digits
        // are centred vertically in its size. Example: a height of 20, a font height of 16 and an
        // ascent of 12 give 2 + 12 = 14, so the widget's top sits 14 above the shared baseline.
        const double inside = (size.height() - countMetrics.height()) / 2 + countMetrics.ascent();
        const double left = line.left + line.titleWidth + titleSpacing;
        m_count->setGeometry(QRectF(QPointF(left, line.baseline - inside), QSizeF(size)).toRect());
        return;
    }
    // When stacked, the count is centred under the title, 1 pixel below the title's height of up
    // to two lines.
    const double top = iconRect().bottom() + titleSpacing;
    const double countTop = top + Look::ElidedText::height(qs(m_look.title), titleFont(), tileWidth, 2) + 1;
    m_count->setGeometry(QRectF(QPointF((width() - size.width()) / 2.0, countTop), QSizeF(size)).toRect());
}

// Moves and resizes both emit iconMoved, so the sidebar can report the icon's new frame in the
// dock space.
void AreaTile::moveEvent(QMoveEvent *event)
{
    QAbstractButton::moveEvent(event);
    Q_EMIT iconMoved();
}

void AreaTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    place();
    followDashes();
    Q_EMIT iconMoved();
}

// An environment change recolours the dashes and repaints the count. A focus change must redraw
// because paintIcon draws the focus ring.
bool AreaTile::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        followDashes();
        if (m_count != nullptr) {
            m_count->update();
        }
    }
    if (event->type() == ViewEnv::changeType() || event->type() == QEvent::FocusIn
        || event->type() == QEvent::FocusOut) {
        redraw();
    }
    return QAbstractButton::event(event);
}

FlowDashes *AreaTile::dashes() const
{
    return m_dashes;
}

// Inside the part this gives the same 40×32 square as iconRect, offset to (12, 12).
QRectF AreaTile::iconSquare() const
{
    return QRectF(m_icon->rect()).adjusted(iconRoom, iconRoom, -iconRoom, -iconRoom);
}

QRectF AreaTile::busyRect() const
{
    // in the icon's own coordinates, over the square's bottom edge
    const QRectF square = iconSquare();
    // Example: with the square spanning x 12–52 and y 12–44, the bar spans x 20–44 and y 38–41, 3
    // above the square's bottom.
    return {square.center().x() - 12, square.bottom() - 3 - 3, 24, 3};
}

// Dashes exist only for unknown progress; a fraction or an idle area deletes them. On a selected
// tile they take the on-accent ink, because they lie over the accent fill.
void AreaTile::followDashes()
{
    const bool unknown = m_look.busy && std::holds_alternative<AreaBusy::Unknown>(m_look.busy->value);
    if (!unknown) {
        delete m_dashes.data();
        return;
    }
    const ViewEnv env = ViewEnv::of(this);
    const QColor fill =
        m_look.selected ? Ink::onAccent().resolve(env.colorScheme) : env.accent.ink.resolve(env.colorScheme);
    if (!m_dashes) {
        // the kit's flowing dashes, which stand still under reduced motion and when drawn offscreen; they lie in
        // the icon square and pulse with it
        m_dashes = new FlowDashes({0, 0.5}, {1, 0.5}, fill, 0.6, 3, m_icon);
        m_dashes->setClipsToCapsule(true);
        m_dashes->show();
    }
    m_dashes->setColor(fill);
    m_dashes->setGeometry(busyRect().toAlignedRect());
    // they come and go with the busy bar they lie in
    const double mix = std::clamp(m_busyMix, 0.0, 1.0);
    MotionState &state = MotionState::of(m_dashes);
    state.fade = mix;
    state.changed();
}

// The caller must make sure a busy state is present, because m_look.busy is dereferenced
// unchecked. Only paintIcon calls this, under that test. On a selected tile the track is dimmed to
// 30% of its alpha.
void AreaTile::paintBusy(QPainter &painter, const QRectF &bar) const
{
    const ViewEnv env = ViewEnv::of(this);
    const bool selected = m_look.selected;
    QColor track = selected ? Ink::onAccent().resolve(env.colorScheme) : Surface::raised().resolve(env.colorScheme);
    if (selected) {
        track.setAlphaF(track.alphaF() * 0.3F);
    }
    const QColor fill = selected ? Ink::onAccent().resolve(env.colorScheme) : env.accent.ink.resolve(env.colorScheme);
    painter.fillPath(Look::capsule(bar), track);
    // unknown progress: the dashes flow over the track in a child of their own
    if (const auto *fraction = std::get_if<AreaBusy::Fraction>(&m_look.busy->value)) {
        const QRectF filled(bar.left(), bar.top(), AreaTileLook::busyFillWidth(fraction->value), bar.height());
        painter.fillPath(Look::capsule(filled), fill);
    }
}

// The selected mix fades in the accent shadow and fill. The symbol's ink is blended channel by
// channel from secondary to on-accent; at a mix of 0.5 each channel lies halfway.
void AreaTile::paintIcon(QPainter &painter, const QRectF &icon) const
{
    const ViewEnv env = ViewEnv::of(this);
    const double mix = std::clamp(m_selectedMix, 0.0, 1.0);
    if (mix > 0) {
        painter.save();
        painter.setOpacity(mix);
        Look::paintShadow(painter, icon, 8, colorShadow(env.accent.top.resolve(env.colorScheme), 0.35, 6, 2));
        Look::fillAccent(painter, Look::continuousRoundedRect(icon, 8), env.accent, env.colorScheme);
        painter.restore();
    }
    const QColor from = Ink::secondary().resolve(env.colorScheme);
    const QColor to = Ink::onAccent().resolve(env.colorScheme);
    const QColor ink = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * static_cast<float>(mix),
        from.greenF() + (to.greenF() - from.greenF()) * static_cast<float>(mix),
        from.blueF() + (to.blueF() - from.blueF()) * static_cast<float>(mix),
        from.alphaF() + (to.alphaF() - from.alphaF()) * static_cast<float>(mix));
    // the icon makes room for the busy bar while there is one
    const double lift = 3 * m_busyMix;
    Symbol::paint(painter, QRectF(icon.center().x() - 9, icon.center().y() - 9 - lift, 18, 18), m_look.symbol, ink);
    if (m_look.busy) {
        painter.save();
        painter.setOpacity(std::clamp(m_busyMix, 0.0, 1.0));
        paintBusy(painter, busyRect());
        painter.restore();
    }
    // The focus ring sits 1.5 outside the square, with radius 8 + 1.5, so it stays concentric with
    // the square's corners.
    if (hasFocus()) {
        painter.strokePath(Look::continuousRoundedRect(icon.adjusted(-1.5, -1.5, 1.5, 1.5), 9.5),
            QPen(env.accent.top.resolve(env.colorScheme), 2));
    }
}

// The title, the gap and the count are centred together across the tile. Both share a baseline set
// by the larger of the two fonts' ascents below the title's top.
AreaTile::TitleLine AreaTile::titleLine(const QString &countText) const
{
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF countMetrics(Font::rounded12Semibold());
    const double titleWidth = titleMetrics.horizontalAdvance(qs(m_look.title));
    const double total = titleWidth + titleSpacing + countMetrics.horizontalAdvance(countText);
    const double top = iconRect().bottom() + titleSpacing;
    return {(width() - total) / 2, titleWidth, top + std::max(titleMetrics.ascent(), countMetrics.ascent())};
}

void AreaTile::paintTitle(QPainter &painter) const
{
    const ViewEnv env = ViewEnv::of(this);
    painter.setPen((m_look.selected ? Ink::primary() : Ink::secondary()).resolve(env.colorScheme));
    const QFont font = titleFont();
    const double top = iconRect().bottom() + titleSpacing;
    // Side by side, the title is drawn on one unelided line. Otherwise it is elided to at most two
    // centred lines.
    if (m_look.hasBadge() && sideBySide()) {
        // the count stands after the title on its baseline
        const TitleLine line = titleLine(QString::number(m_look.count.value_or(0)));
        painter.setFont(font);
        painter.drawText(QPointF(line.left, line.baseline), qs(m_look.title));
        return;
    }
    Look::ElidedText::paint(painter,
        QRectF(0, top, width(), height() - top),
        qs(m_look.title),
        font,
        2,
        Qt::AlignHCenter);
}

void AreaTile::paintEvent(QPaintEvent *)
{
    // the icon square and the title draw themselves, in that order
}

// The stretch is added first, and tiles are inserted before it at their positions, so the tiles
// stack at the top with the spare space below them.
AreaSidebarBase::AreaSidebarBase(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setFixedWidth(sidebarWidth);
    m_column->setContentsMargins(0, 8, 0, 8);
    m_column->setSpacing(4);
    m_column->addStretch(1);
}

AreaSidebarBase::~AreaSidebarBase() = default;

// Tiles are kept and given new looks, and they are only added or removed at the end. So each
// tile's captured position stays its index. The lambdas read m_activate when a tile is clicked, so
// the newest callback is used.
void AreaSidebarBase::showLooks(const std::vector<AreaTileLook> &looks, std::function<void(std::size_t)> activate)
{
    m_activate = std::move(activate);
    while (m_tiles.size() > looks.size()) {
        delete m_tiles.back();
        m_tiles.pop_back();
    }
    while (m_tiles.size() < looks.size()) {
        const std::size_t position = m_tiles.size();
        auto *tile = new AreaTile(this);
        m_column->insertWidget(static_cast<int>(position), tile, 0, Qt::AlignHCenter);
        connect(tile, &QAbstractButton::clicked, this, [this, position] {
            if (m_activate) {
                m_activate(position);
            }
        });
        connect(tile, &AreaTile::iconMoved, this, [this, position] {
            if (m_reportFrame) {
                m_reportFrame(position);
            }
        });
        // the first nine areas answer Ctrl+1 to Ctrl+9
        if (position < 9) {
            // The shortcut is parented to its tile, so it is deleted along with it. Position 0
            // maps to Ctrl+1.
            auto *shortcut =
                new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key(Qt::Key_1 + static_cast<int>(position))),
                    tile);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, tile, &QAbstractButton::click);
        }
        m_tiles.push_back(tile);
    }
    for (std::size_t i = 0; i < looks.size(); ++i) {
        m_tiles[i]->setLook(looks[i]);
    }
}

QRectF AreaSidebarBase::iconFrame(std::size_t position, QWidget *space) const
{
    // An empty rectangle is returned when there is no space or the position is out of range.
    // Mapping through global coordinates lets the space be any widget, not only an ancestor.
    if (!space || position >= m_tiles.size()) {
        return {};
    }
    const AreaTile *tile = m_tiles[position];
    const QRectF icon = tile->iconRect();
    const QPointF topLeft = space->mapFromGlobal(tile->mapToGlobal(icon.topLeft()));
    return {topLeft, icon.size()};
}

// The background is the subtle surface at half opacity, with a 1-pixel hairline along the right
// edge.
void AreaSidebarBase::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setOpacity(0.5);
    painter.fillRect(rect(), Surface::subtle().resolve(env.colorScheme));
    painter.setOpacity(1);
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), Surface::hairline().resolve(env.colorScheme));
}

} // namespace gantrix
