// The tool window's shell pieces: area tiles and sidebar, action bar, way back and done card.
#include "GantrixUI/flow/FlowShell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVariantAnimation>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/BusyBar.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

constexpr double tileWidth = 64;
constexpr double titleSpacing = 3;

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
    explicit TileAccessible(AreaTile *tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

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

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tile()->look().selected;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            tile()->click();
        }
    }

private:
    AreaTile *tile() const { return static_cast<AreaTile *>(widget()); }
};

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

std::string AreaTileLook::spokenCount(const std::optional<std::int64_t> &count, const std::string &countSpoken)
{
    return count && *count >= 1 ? countSpoken : std::string();
}

std::string AreaTileLook::accessibleValue() const
{
    std::string value = busyText(busy);
    const std::string spoken = spokenCount(count, countSpoken);
    if (!spoken.empty()) {
        value += value.empty() ? spoken : ", " + spoken;
    }
    return value;
}

AreaTile::AreaTile(QWidget *parent)
    : QAbstractButton(parent)
{
    static const bool accessible = (QAccessible::installFactory(&tileAccessible), true);
    Q_UNUSED(accessible)
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void AreaTile::setLook(AreaTileLook look)
{
    const bool bumped = m_shown && look.bumps != m_look.bumps;
    const bool changed = m_shown && (look.selected != m_look.selected || look.busy != m_look.busy);
    m_look = std::move(look);
    if (!m_shown || !changed) {
        m_selectedMix = m_look.selected ? 1 : 0;
        m_busyMix = m_look.busy ? 1 : 0;
    } else {
        animateLook();
    }
    m_shown = true;
    setAccessibleName(qs(m_look.title));
    updateGeometry();
    update();
    if (bumped && !ReduceMotion::of(this)) {
        if (!m_pulseAnimation) {
            m_pulseAnimation = new QVariantAnimation(this);
            m_pulseAnimation->setStartValue(0.0);
            m_pulseAnimation->setEndValue(1.0);
            m_pulseAnimation->setDuration(300);
            connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_pulse = std::sin(value.toDouble() * std::numbers::pi);
                update();
            });
        }
        m_pulseAnimation->stop();
        if (Motion::drawsStill()) {
            return;
        }
        m_pulseAnimation->start();
    }
}

void AreaTile::animateLook()
{
    delete m_lookAnimation.data();
    m_fromSelected = m_selectedMix;
    m_fromBusy = m_busyMix;
    auto *animation = new MotionAnimation(Motion::spring(ReduceMotion::of(this)), this);
    m_lookAnimation = animation;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation] {
        m_selectedMix = animation->at(m_fromSelected, m_look.selected ? 1 : 0);
        m_busyMix = animation->at(m_fromBusy, m_look.busy ? 1 : 0);
        update();
    });
    animation->run();
}

QRectF AreaTile::iconRect() const
{
    return {(width() - 40) / 2.0, 4, 40, 32};
}

bool AreaTile::sideBySide() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF count(Font::rounded12Semibold());
    const double needed = title.horizontalAdvance(qs(m_look.title)) + titleSpacing
        + count.horizontalAdvance(QString::number(m_look.count.value_or(0)));
    return needed <= tileWidth;
}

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

void AreaTile::moveEvent(QMoveEvent *event)
{
    QAbstractButton::moveEvent(event);
    Q_EMIT iconMoved();
}

void AreaTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    Q_EMIT iconMoved();
}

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
    if (const auto *fraction = std::get_if<AreaBusy::Fraction>(&m_look.busy->value)) {
        const QRectF filled(bar.left(), bar.top(), AreaTileLook::busyFillWidth(fraction->value), bar.height());
        painter.fillPath(Look::capsule(filled), fill);
        return;
    }
    painter.save();
    painter.setClipPath(Look::capsule(bar));
    QPen dashes(fill, 3, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({1.3, 1.3});
    painter.setPen(dashes);
    painter.drawLine(QPointF(bar.left(), bar.center().y()), QPointF(bar.right(), bar.center().y()));
    painter.restore();
}

void AreaTile::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = m_look.selected;
    QRectF icon = iconRect();
    painter.save();
    if (m_pulse > 0) {
        const double scale = 1 + 0.12 * m_pulse;
        painter.translate(icon.center());
        painter.scale(scale, scale);
        painter.translate(-icon.center());
    }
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
        paintBusy(painter, QRectF(icon.center().x() - 12, icon.bottom() - 3 - 3, 24, 3));
        painter.restore();
    }
    painter.restore();
    if (hasFocus()) {
        painter.strokePath(Look::continuousRoundedRect(icon.adjusted(-1.5, -1.5, 1.5, 1.5), 9.5),
            QPen(env.accent.top.resolve(env.colorScheme), 2));
    }

    const QColor textInk =
        selected ? Ink::primary().resolve(env.colorScheme) : Ink::secondary().resolve(env.colorScheme);
    painter.setPen(textInk);
    const QFont font = titleFont();
    const double top = icon.bottom() + titleSpacing;
    const QString count = QString::number(m_look.count.value_or(0));
    if (!m_look.hasBadge()) {
        Look::ElidedText::paint(painter,
            QRectF(0, top, width(), height() - top),
            qs(m_look.title),
            font,
            2,
            Qt::AlignHCenter);
        return;
    }
    const QFontMetricsF titleMetrics(font);
    const QFontMetricsF countMetrics(Font::rounded12Semibold());
    if (sideBySide()) {
        const double titleWidth = titleMetrics.horizontalAdvance(qs(m_look.title));
        const double total = titleWidth + 3 + countMetrics.horizontalAdvance(count);
        const double left = (width() - total) / 2;
        const double baseline = top + std::max(titleMetrics.ascent(), countMetrics.ascent());
        painter.setFont(font);
        painter.drawText(QPointF(left, baseline), qs(m_look.title));
        painter.setFont(Font::rounded12Semibold());
        painter.drawText(QPointF(left + titleWidth + 3, baseline), count);
        return;
    }
    Look::ElidedText::paint(painter,
        QRectF(0, top, width(), height() - top),
        qs(m_look.title),
        font,
        2,
        Qt::AlignHCenter);
    const double countTop = top + Look::ElidedText::height(qs(m_look.title), font, tileWidth, 2) + 1;
    painter.setFont(Font::rounded12Semibold());
    painter.drawText(QRectF(0, countTop, width(), countMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, count);
}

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
    if (!space || position >= m_tiles.size()) {
        return {};
    }
    const AreaTile *tile = m_tiles[position];
    const QRectF icon = tile->iconRect();
    const QPointF topLeft = space->mapFromGlobal(tile->mapToGlobal(icon.topLeft()));
    return {topLeft, icon.size()};
}

void AreaSidebarBase::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setOpacity(0.5);
    painter.fillRect(rect(), Surface::subtle().resolve(env.colorScheme));
    painter.setOpacity(1);
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), Surface::hairline().resolve(env.colorScheme));
}

ActionBar::ActionBar(Content content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    setMinimumHeight(72);
    auto run = [this] {
        if (m_content.enabled && m_content.run) {
            m_content.run();
        }
    };
    if (m_content.busy) {
        row->addWidget(new BusyBar(m_content.busy->sentence, m_content.busy->value, m_content.busy->stop), 1);
        return;
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *line = new InkLabel(qs(m_content.line), Font::plain13(), Ink::secondary());
    line->setObjectName(QStringLiteral("line"));
    column->addWidget(line);
    if (m_content.note) {
        const Note &note = *m_content.note;
        if (note.run) {
            auto *link = new QPushButton(qs(note.text));
            link->setFlat(true);
            link->setFont(Font::plain11_5());
            link->setCursor(Qt::PointingHandCursor);
            link->setAccessibleDescription(qs(note.hint));
            link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
            link->setObjectName(QStringLiteral("note"));
            followInk(link, std::nullopt);
            connect(link, &QPushButton::clicked, this, [run = note.run] {
                run();
            });
            column->addWidget(link, 0, Qt::AlignLeft);
        } else {
            auto *text = new InkLabel(qs(note.text), Font::plain11_5(), Ink::secondary());
            text->setObjectName(QStringLiteral("note"));
            column->addWidget(text);
        }
    }
    row->addLayout(column);
    row->addStretch(1);
    row->addSpacing(12);
    m_main = new PillButton(qs(m_content.action), true, true);
    m_main->setEnabled(m_content.enabled);
    connect(m_main, &QAbstractButton::clicked, this, run);
    row->addWidget(m_main);
    // the keys of the main button, which only fire while it can
    if (m_content.returnKey) {
        for (const int key : {static_cast<int>(Qt::Key_Return), static_cast<int>(Qt::Key_Enter)}) {
            auto *shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setEnabled(m_content.enabled);
            connect(shortcut, &QShortcut::activated, this, run);
        }
    }
    auto *commandReturn = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Return), this);
    commandReturn->setEnabled(m_content.enabled);
    connect(commandReturn, &QShortcut::activated, this, run);
}

void ActionBar::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setOpacity(0.6);
    painter.fillRect(rect(), Surface::card().resolve(env.colorScheme));
    painter.setOpacity(1);
    painter.fillRect(QRectF(0, 0, width(), 1), Surface::hairline().resolve(env.colorScheme));
}

namespace
{

/// The skipped list's card: the glass card fill, its stroke and a soft shadow, corner radius 14.
class SkippedCard final : public QWidget
{
public:
    SkippedCard() { setContentsMargins(0, 0, 0, 0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.fillPath(Look::continuousRoundedRect(box, 14), Surface::card().resolve(env.colorScheme));
        Look::strokeInside(painter, box, 14, 1, Surface::cardStroke().resolve(env.colorScheme));
    }
};

} // namespace

WayBack::WayBack(std::function<void()> run, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(new InkLabel(qs(Copy::Flow::changedMind()), Font::plain13(), Ink::secondary()));
    QFont semibold = Font::plain13();
    semibold.setWeight(QFont::DemiBold);
    auto *button = new QPushButton(qs(Copy::Flow::putBack()));
    button->setFlat(true);
    button->setFont(semibold);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button);
    row->addStretch(1);
    if (run) {
        m_button = button;
        followInk(button, std::nullopt);
        connect(button, &QPushButton::clicked, this, [run = std::move(run)] {
            run();
        });
    } else {
        // invisible and silent to assistive technology, but keeping its place so the card keeps its height
        for (QWidget *child : findChildren<QWidget *>()) {
            QSizePolicy policy = child->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            child->setSizePolicy(policy);
            child->hide();
        }
    }
}

DoneCard::DoneCard(Content content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(8);
    setMaximumWidth(440);
    stack->addWidget(new CheckDraw(44), 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    m_number = new RollingNumber(0, {}, Font::rounded42Bold());
    m_number->setInk(Ink::primary());
    stack->addWidget(m_number, 0, Qt::AlignHCenter);
    setShown(0);
    auto *line = new InkLabel(qs(m_content.line), Font::plain13(), Ink::secondary());
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    stack->addWidget(line);
    if (!m_content.skipped.empty()) {
        stack->addSpacing(8);
        auto *card = new SkippedCard;
        card->setObjectName(QStringLiteral("skipped"));
        auto *list = new QVBoxLayout(card);
        list->setContentsMargins(12, 12, 12, 12);
        list->setSpacing(4);
        auto *header = new QHBoxLayout;
        auto *count = new InkLabel(qs(Copy::Flow::skipped(skippedCount(m_content.skipped, m_content.skippedAll))),
            Font::system11Semibold(),
            Ink::secondary());
        count->setObjectName(QStringLiteral("skippedHeader"));
        header->addWidget(count);
        header->addStretch(1);
        auto *copy = new PillButton(qs(Copy::Flow::copy()), false, false);
        copy->setObjectName(QStringLiteral("copy"));
        connect(copy, &QAbstractButton::clicked, this, &DoneCard::copySkipped);
        header->addWidget(copy);
        list->addLayout(header);
        for (const Skipped &item : m_content.skipped) {
            auto *itemLine = new InkLabel(qs(item.name + ": " + item.reason), Font::plain11_5(), Ink::tertiary());
            itemLine->setElided(true);
            list->addWidget(itemLine);
        }
        stack->addWidget(card);
    }
    stack->addSpacing(16);
    m_next = new PillButton(qs(m_content.next.title), true, true);
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_content.next.run) {
            m_content.next.run();
        }
    });
    stack->addWidget(m_next, 0, Qt::AlignHCenter);
    // Return and Escape both go on
    for (const int key :
        {static_cast<int>(Qt::Key_Return), static_cast<int>(Qt::Key_Enter), static_cast<int>(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, m_next, &QAbstractButton::click);
    }
    stack->addWidget(new WayBack(m_content.putBack));
}

DoneCard::~DoneCard() = default;

std::string DoneCard::copyText(const std::vector<Skipped> &skipped, const std::optional<SkippedAll> &all)
{
    if (all && all->copy) {
        return all->copy();
    }
    std::string text;
    for (const Skipped &item : skipped) {
        if (!text.empty()) {
            text += '\n';
        }
        text += item.name + ": " + item.reason;
    }
    return text;
}

std::int64_t DoneCard::skippedCount(const std::vector<Skipped> &skipped, const std::optional<SkippedAll> &all)
{
    return all ? all->count : static_cast<std::int64_t>(skipped.size());
}

void DoneCard::copySkipped()
{
    if (!m_content.pasteboard) {
        return;
    }
    m_content.pasteboard->clear();
    m_content.pasteboard->setText(qs(copyText(m_content.skipped, m_content.skippedAll)));
}

void DoneCard::setShown(double value)
{
    m_shown = value;
    m_number->setValue(value, m_content.text ? qs(m_content.text(value)) : QString::number(value));
}

void DoneCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_counted) {
        return;
    }
    m_counted = true;
    if (ReduceMotion::of(this)) {
        setShown(m_content.value);
        return;
    }
    auto *count = new MotionAnimation(Motion::slow(), this);
    const double target = m_content.value;
    connect(count, &QVariantAnimation::valueChanged, this, [this, count, target] {
        setShown(count->at(0, target));
    });
    connect(count, &QAbstractAnimation::finished, this, [this, target] {
        setShown(target);
    });
    count->run();
}

} // namespace gantrix
