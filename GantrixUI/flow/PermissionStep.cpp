// PermissionStep: the page asking for one privacy permission, its guide card and live state.
#include "GantrixUI/flow/PermissionStep.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/PermissionMonitor.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/CastShadow.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionParts.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "GantrixUI/motion/MotionState.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

// Splits a pane path at each " > " and keeps every piece, empty ones included, so the result
// always has at least one name. For example, "A > B > C" gives {"A", "B", "C"}, "A" gives {"A"},
// "" gives {""} and "A > " gives {"A", ""}.
std::vector<std::string> splitPane(const std::string &path)
{
    std::vector<std::string> names;
    const std::string separator = " > ";
    std::size_t start = 0;
    while (true) {
        const std::size_t at = path.find(separator, start);
        // When no separator is left, npos as the length takes the rest of the string; otherwise
        // the piece runs up to the separator.
        names.push_back(path.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return names;
        }
        // Skipping the whole three-character separator keeps its spaces out of the next name.
        start = at + separator.size();
    }
}

// Only the WindowText role is set, resolved for one scheme, so restyle has to call this again
// whenever the scheme changes.
void colorLabel(QLabel *label, const DynamicColor &color, ColorScheme scheme)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.resolve(scheme));
    label->setPalette(palette);
}

// Plain-text format means any markup in the copy shows literally; wrapping lets long copy take
// several lines at the width the layout gives.
QLabel *makeLabel(const std::string &text, const QFont &font, Qt::Alignment alignment)
{
    auto *label = new QLabel(qs(text));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// A wrapping text whose lines stand `extra` points further apart than the font's own line pitch, each line placed
/// by the label's alignment.
class SpacedText final : public QLabel
{
public:
    // Takes the same settings as makeLabel, but keeps its own line spacing, which QLabel's
    // painting cannot apply.
    SpacedText(const std::string &text, const QFont &font, Qt::Alignment alignment, double extra)
        : m_extra(extra)
    {
        setText(qs(text));
        setFont(font);
        setWordWrap(true);
        setAlignment(alignment);
        setTextFormat(Qt::PlainText);
    }

    // Reporting height-for-width makes layouts ask heightForWidth, so the added gaps between lines
    // are counted in the page's height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The lines wrap inside the margins, and the margins are then added back around the
        // rounded-up text height.
        const QMargins margins = contentsMargins();
        QTextLayout layout;
        const double height = lay(layout, width - margins.left() - margins.right());
        return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom();
    }
    QSize sizeHint() const override
    {
        // The width comes from QLabel's own hint, but the height comes from this label's spaced
        // layout at that width.
        const int width = QLabel::sizeHint().width();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        const int width = QLabel::minimumSizeHint().width();
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The text colour comes from the palette that colorLabel sets, in the disabled group while
        // the label is disabled.
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect box = contentsRect();
        QTextLayout layout;
        // Uses the same lay as heightForWidth, so the drawn lines fill exactly the height the
        // layout reserved.
        lay(layout, box.width());
        layout.draw(&painter, box.topLeft());
    }

private:
    /// Lays the text out in lines of `width` into `layout`; the height the lines take.
    double lay(QTextLayout &layout, int width) const
    {
        layout.setText(text());
        layout.setFont(font());
        QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        double y = 0;
        int count = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // the font's own pitch, its leading included, as a plain label keeps its lines
            line.setLeadingIncluded(true);
            // A width of at least 1 keeps the layout valid before the widget has a real size.
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, y));
            // Each line's own height plus the extra gap. With 16-point lines and extra 2.5, three
            // lines end at y = 55.5.
            y += line.height() + m_extra;
            ++count;
        }
        layout.endLayout();
        // The gap after the last line is taken off, so the three-line example needs 53 points;
        // with no lines the height is 0.
        return count > 0 ? y - m_extra : 0;
    }

    double m_extra;
};

/// The round icon: the accent disc with its soft shadow, a faint white rim and the symbol. The box is the disc's
/// own 60 points; the shadow falls past it, drawn by the page.
class IconDisc final : public QWidget
{
public:
    // Registers a cast shadow whose shape callback reads the view environment each time, so the
    // shadow follows the current accent and scheme.
    explicit IconDisc(std::string symbol)
        : m_symbol(std::move(symbol))
    {
        setObjectName(QStringLiteral("icon"));
        setFixedSize(side, side);
        AccessibleMark::hide(this);
        CastShadow::cast(this, CastShadow::reach(shadow(ViewEnv::of(this))), [this] {
            return std::vector<CastShadow::Shape>{{QRectF(rect()), side / 2.0, shadow(ViewEnv::of(this))}};
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        const QRectF disc(rect());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Look::paintShadow(painter, disc, side / 2.0, shadow(env));
        Look::fillAccent(painter, Look::capsule(disc), env.accent, env.colorScheme);
        Look::strokeInside(painter, disc, side / 2.0, 1, QColor::fromRgbF(1, 1, 1, 0.3F));
        // The symbol is inset 17 points on every side, which leaves a 26-point square inside the
        // 60-point disc.
        Symbol::paint(painter, disc.adjusted(17, 17, -17, -17), m_symbol, Ink::onAccent().resolve(env.colorScheme));
    }

private:
    static constexpr int side = 60;

    // The shadow colour is the accent's top colour resolved for the current scheme, so the shadow
    // changes with the accent and the scheme.
    static ShadowSpec shadow(const ViewEnv &env)
    {
        return colorShadow(env.accent.top.resolve(env.colorScheme), 0.35, 8, 2);
    }

    std::string m_symbol;
};

/// The pane path as a row of capsules, the last one highlighted, chevrons between them.
class Crumbs final : public QWidget
{
public:
    // Marked as static text for accessibility; the page gives it the joined crumbs label as its
    // accessible name.
    explicit Crumbs(std::vector<std::string> names)
        : m_names(std::move(names))
    {
        AccessibleMark::set(this, {QAccessible::StaticText});
    }

    // Adds the crumbs' widths and, before every crumb but the first, a chevron with a gap on each
    // side. Two crumbs 50 and 60 wide give 50 + 60 + 9 + 2 × 6 = 131.
    QSize sizeHint() const override
    {
        double width = 0;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            width += crumbWidth(i) + (i > 0 ? chevron + 2 * gap : 0);
        }
        return QSize(static_cast<int>(std::ceil(width)), crumbHeight());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        const ColorScheme scheme = env.colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        // The row is centred vertically when the widget is taller than one crumb.
        const double top = (height() - crumbHeight()) / 2.0;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            // Only the last crumb is highlighted: an accent fill, an accent border and the
            // accent's ink.
            const bool last = i + 1 == m_names.size();
            if (i > 0) {
                x += gap;
                Symbol::paint(painter,
                    QRectF(x, top + (crumbHeight() - chevron) / 2.0, chevron, chevron),
                    "chevron.right",
                    Ink::tertiary().resolve(scheme));
                x += chevron + gap;
            }
            const QRectF crumb(x, top, crumbWidth(i), crumbHeight());
            QColor fill = last ? env.accent.top.resolve(scheme) : Surface::subtle().resolve(scheme);
            QColor border = last ? env.accent.top.resolve(scheme) : Surface::raised().resolve(scheme);
            if (last) {
                // The accent is faded to 14% for the fill and 45% for the border, so the highlight
                // stays a tint.
                fill.setAlphaF(0.14F);
                border.setAlphaF(0.45F);
            }
            painter.fillPath(Look::capsule(crumb), fill);
            Look::strokeInside(painter, crumb, crumb.height() / 2, 1, border);
            painter.setFont(font(last));
            painter.setPen(last ? env.accent.ink.resolve(scheme) : Ink::secondary().resolve(scheme));
            painter.drawText(crumb, Qt::AlignCenter, qs(m_names[i]));
            x += crumb.width();
        }
    }

private:
    static constexpr double gap = 6;
    static constexpr double chevron = 9;

    // The last crumb is semibold and the others medium. crumbWidth measures with this same font,
    // so each capsule fits the text drawn in it.
    QFont font(bool last) const
    {
        QFont font = Font::system12Medium();
        font.setWeight(last ? QFont::DemiBold : QFont::Medium);
        return font;
    }
    double crumbWidth(std::size_t i) const
    {
        // The 18 points of padding split evenly around the text, because paintEvent centres the
        // name in the capsule.
        return QFontMetricsF(font(i + 1 == m_names.size())).horizontalAdvance(qs(m_names[i])) + 18;
    }
    // The height uses the medium font whatever the weight, plus 8 points, rounded up so every
    // crumb has the same whole-number height.
    int crumbHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(Font::system12Medium()).height() + 8)); }

    std::vector<std::string> m_names;
};

/// A numbered badge: the number in the accent's ink on a faint accent circle.
class Badge final : public QWidget
{
public:
    explicit Badge(int number)
        : m_number(number)
    {
        // Fixed at 16 points, so the step text's left edge falls at a known offset, which the
        // hints' 42-point margin relies on.
        setFixedSize(16, 16);
        AccessibleMark::hide(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor circle = env.accent.top.resolve(env.colorScheme);
        circle.setAlphaF(0.16F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(rect());
        painter.setFont(Font::rounded12Semibold());
        painter.setPen(env.accent.ink.resolve(env.colorScheme));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

/// A one-pixel rule in the hairline colour.
class Divider final : public QWidget
{
public:
    Divider()
    {
        setFixedHeight(1);
        AccessibleMark::hide(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Surface::hairline().resolve(ViewEnv::of(this).colorScheme));
    }
};

/// The card the steps stand on, corner radius 14.
class StepsCard final : public QWidget
{
public:
    // The shadow is registered with the same radius the card paints with, so shadow and card
    // outline match.
    StepsCard() { GlassCard::castShadow(this, Radius::r14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        GlassCard::paint(painter, QRectF(rect()), Radius::r14, ViewEnv::of(this).colorScheme);
    }
};

/// The live state: a breathing dot and "Waiting for the switch", or a check and "Turned on".
class Status final : public QWidget
{
public:
    // The mark holder sits before the text in the row. It starts empty, and present gives it a
    // size and a child.
    Status()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // as wide as what it shows: the 8-point dot, or the check
        m_mark = new QWidget;
        m_text = new QLabel;
        m_text->setTextFormat(Qt::PlainText);
        row->addWidget(m_mark);
        row->addWidget(m_text);
    }

    // Runs on every restyle, not just on a change of grant. The earlier dot and check are handed
    // to dropPart before a new mark is made, so a new PulseDot replaces the old one each time.
    void present(bool granted, ColorScheme scheme)
    {
        dropPart(m_dot);
        dropPart(m_check);
        if (granted) {
            // The holder is resized to the mark it now shows, 16 points for the check and 8 for
            // the dot, so the text moves up to it.
            m_mark->setFixedSize(16, 16);
            m_check = new CheckMark(m_mark);
            m_check->setGeometry(0, 0, 16, 16);
            m_check->show();
        } else {
            m_mark->setFixedSize(8, 8);
            m_dot = new PulseDot(8, m_mark);
            m_dot->move(0, 0);
            m_dot->show();
        }
        m_text->setText(qs(granted ? Copy::Permission::granted() : Copy::Permission::waiting()));
        m_text->setFont(granted ? Font::system13Semibold() : Font::plain13());
        colorLabel(m_text, granted ? Ink::primary() : Ink::secondary(), scheme);
    }

    PulseDot *dot() const { return m_dot; }

private:
    class CheckMark final : public QWidget
    {
    public:
        explicit CheckMark(QWidget *parent)
            : QWidget(parent)
        {
            AccessibleMark::hide(this);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            const ViewEnv env = ViewEnv::of(this);
            QPainter painter(this);
            Symbol::paint(painter,
                QRectF(0.5, 0.5, 15, 15),
                "checkmark.circle.fill",
                env.accent.ink.resolve(env.colorScheme));
        }
    };

    QWidget *m_mark = nullptr;
    QLabel *m_text = nullptr;
    // QPointer makes a deleted mark read as null rather than dangling.
    QPointer<PulseDot> m_dot;
    QPointer<CheckMark> m_check;
};

} // namespace

// Builds every text from the permission, the product and the two flags only, so equal inputs give
// equal texts and setGranted can compare its before and after states.
PermissionStepTexts
PermissionStepTexts::of(const Permission &permission, const Product &product, bool granted, bool canReopen)
{
    namespace P = Copy::Permission;
    PermissionStepTexts texts;
    texts.crumbs = splitPane(P::pane(permission));
    for (const std::string &name : texts.crumbs) {
        // Joins the crumbs with ", ", so {"System Settings", "Privacy"} becomes "System Settings,
        // Privacy" for the accessible name.
        texts.crumbsLabel += (texts.crumbsLabel.empty() ? "" : ", ") + name;
    }
    texts.stepGoTo = P::goTo(permission);
    texts.stepTurnOn = P::turnOn(product);
    texts.hintNotListed = P::notListed(product);
    if (!granted) {
        // Screen recording gets its own stuck hint; every other permission gets the add-again
        // hint. Once granted, no second hint is given at all.
        texts.hintStuck = permission == Permission::screenRecording() ? P::stuck(product) : P::stuckAddAgain(product);
    }
    texts.status = granted ? P::granted() : P::waiting();
    texts.openButton = P::openSettings();
    // The reopen text exists only while not granted and only when a reopen action was given.
    if (canReopen && !granted) {
        texts.reopenButton = P::quitAndReopen();
    }
    return texts;
}

PermissionStep::PermissionStep(Content content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    // build creates the widgets once with the texts that do not depend on the grant; apply then
    // sets the parts that follow the grant.
    build();
    apply();
}

PermissionStep::~PermissionStep() = default;

PermissionStepTexts PermissionStep::texts() const
{
    // Whether reopening is possible is derived from whether a reopen callback is set, not stored
    // separately.
    return PermissionStepTexts::of(m_content.permission,
        m_content.product,
        m_content.granted,
        static_cast<bool>(m_content.reopen));
}

// The stuck hint is created empty here and the reopen button is always created; apply fills or
// hides them for the current grant.
void PermissionStep::build()
{
    const PermissionStepTexts words = texts();
    auto *page = new QVBoxLayout(this);
    // the page reaches its own edges: whoever holds it gives the margins
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // the page's content stays together in the middle of whatever height it is given
    page->addStretch(1);

    page->addWidget(new IconDisc(m_content.symbol), 0, Qt::AlignHCenter);
    page->addSpacing(16);
    m_title = makeLabel(m_content.title, Font::rounded26Bold(), Qt::AlignHCenter);
    m_title->setAccessibleName(qs(m_content.title));
    AccessibleMark::set(m_title, {QAccessible::Heading});
    page->addWidget(m_title);
    page->addSpacing(8);
    // its lines 2.5 points further apart than the font's pitch
    m_why = new SpacedText(m_content.why, Font::plain13(), Qt::AlignHCenter, 2.5);
    // The reason is capped at 420 points. Stretch weights of 100 against 1 on each side let it
    // take almost all the row up to that cap, then centre it.
    m_why->setMaximumWidth(420);
    auto *whyRow = new QHBoxLayout;
    whyRow->addStretch(1);
    whyRow->addWidget(m_why, 100);
    whyRow->addStretch(1);
    page->addLayout(whyRow);
    page->addSpacing(24);

    auto *card = new StepsCard;
    card->setObjectName(QStringLiteral("steps"));
    auto *steps = new QVBoxLayout(card);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    m_crumbs = new Crumbs(words.crumbs);
    m_crumbs->setAccessibleName(qs(words.crumbsLabel));
    auto *crumbRow = new QHBoxLayout;
    crumbRow->setContentsMargins(16, 12, 16, 12);
    // at the card's leading edge, as the steps below it
    crumbRow->addWidget(m_crumbs, 0, Qt::AlignLeft);
    steps->addLayout(crumbRow);
    steps->addWidget(new Divider);
    int number = 0;
    // Builds steps 1 and 2; the second row's 6-point bottom margin brings the first hint close
    // below it.
    for (const std::string &text : {words.stepGoTo, words.stepTurnOn}) {
        ++number;
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 12, 16, number == 2 ? 6 : 0);
        row->setSpacing(10);
        auto *badge = new Badge(number);
        auto *label = makeLabel(text, Font::plain13(), Qt::AlignLeft);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        m_badges.push_back(badge);
        m_stepTexts.push_back(label);
        steps->addLayout(row);
    }
    const auto hint = [&](QLabel *&label) {
        label = makeLabel({}, Font::plain11_5(), Qt::AlignLeft);
        // The 42-point left margin is the row's 16-point margin, the 16-point badge and the
        // 10-point spacing added together, so the hints line up with the step text.
        label->setContentsMargins(42, 0, 16, 12);
        steps->addWidget(label);
    };
    hint(m_hintNotListed);
    // The not-listed hint does not depend on the grant, so it is set once here, unlike the stuck
    // hint.
    m_hintNotListed->setText(qs(words.hintNotListed));
    hint(m_hintStuck);
    // a row that opens with the spring shows its first lines first
    m_hintStuck->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    page->addWidget(card);
    page->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_status = new Status;
    actions->addWidget(m_status);
    actions->addStretch(1);
    // The reopen label comes straight from the copy, because words.reopenButton is empty while
    // granted or without a reopen action.
    m_reopen = new PillButton(qs(Copy::Permission::quitAndReopen()), false, true);
    m_open = new PillButton(qs(words.openButton), false, true);
    actions->addWidget(m_reopen);
    actions->addWidget(m_open);
    page->addLayout(actions);
    page->addStretch(1);

    // Clicks with no callback set do nothing, since open and reopen may be empty functions.
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_content.open) {
            m_content.open();
        }
    });
    connect(m_reopen, &QAbstractButton::clicked, this, [this] {
        if (m_content.reopen) {
            m_content.reopen();
        }
    });
}

// Brings the grant-dependent parts in line with m_content.granted. The constructor, setGranted and
// settle all call it, and it gives the same result when repeated.
void PermissionStep::apply()
{
    const PermissionStepTexts words = texts();
    m_hintStuck->setText(qs(words.hintStuck.value_or(std::string())));
    m_hintStuck->setVisible(words.hintStuck.has_value());
    m_reopen->setVisible(words.reopenButton.has_value());
    // Open System Settings is prominent only while the permission is still missing.
    m_open->setProminent(!m_content.granted);
    // Return where the keys are on no button opens the settings, while that is the step's way on
    KeyPolicy::setDefault(m_open, returnPressesOpen());
    restyle();
}

void PermissionStep::restyle()
{
    // Recolours each label for the current scheme and rebuilds the status mark; event calls it
    // when the view environment changes.
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    colorLabel(m_title, Ink::primary(), scheme);
    colorLabel(m_why, Ink::secondary(), scheme);
    for (QLabel *step : m_stepTexts) {
        colorLabel(step, Ink::primary(), scheme);
    }
    colorLabel(m_hintNotListed, Ink::tertiary(), scheme);
    colorLabel(m_hintStuck, Ink::tertiary(), scheme);
    static_cast<Status *>(m_status)->present(m_content.granted, scheme);
}

PulseDot *PermissionStep::statusDot() const
{
    return static_cast<Status *>(m_status)->dot();
}

QAbstractButton *PermissionStep::openButton() const
{
    return m_open;
}

QAbstractButton *PermissionStep::reopenButton() const
{
    return m_reopen;
}

bool PermissionStep::returnPressesOpen() const
{
    // Return opens the settings only while not granted and only if the content asked for it.
    return !m_content.granted && m_content.returnOpens;
}

void PermissionStep::setGranted(bool granted)
{
    // A repeated value is ignored, so a monitor that publishes the same grant again starts no
    // animation.
    if (granted == m_content.granted) {
        return;
    }
    // Finishes any change still under way, so the pictures and texts taken next come from a
    // settled page.
    settle();
    const PermissionStepTexts before = texts();
    // the restyled pieces' old looks, which fade out while their new ones fade in
    const std::vector<QWidget *> restyled{m_status, m_open};
    std::vector<QPixmap> looks;
    for (QWidget *piece : restyled) {
        // Pictures of the status and the Open button are taken before apply restyles them; these
        // old looks fade out over the new ones.
        looks.push_back(piece->grab());
    }
    // The grant changes before the after texts are taken and before apply, so both describe the
    // new state.
    m_content.granted = granted;
    const PermissionStepTexts after = texts();
    apply();
    // every piece the change shows, hides or restyles moves with the standard spring (its short form under reduced
    // motion); a piece it hides stays, with its old text, until it has faded out
    m_moves.clear();
    for (std::size_t i = 0; i < restyled.size(); ++i) {
        MotionState::of(restyled[i]).before = looks[i];
        m_moves.push_back(Move{restyled[i], Move::Kind::restyle});
    }
    // A piece that changes visibility is made visible even when it is being hidden, so it can fade
    // out; the last apply in settle hides it for good.
    const auto showOrHide = [this](QWidget *piece, bool was, bool is, int height) {
        if (was != is) {
            piece->setVisible(true);
            m_moves.push_back(Move{piece, is ? Move::Kind::show : Move::Kind::hide, height});
        }
    };
    if (!after.hintStuck && before.hintStuck) {
        // apply has just cleared the stuck hint's text; the old text is put back so it stays
        // readable while it fades and shrinks.
        m_hintStuck->setText(qs(*before.hintStuck));
    }
    // the hint's row opens or closes with the spring, so the card's height and the page's centring move with it;
    // it is as wide as the hint above it
    const int width = m_hintNotListed->width();
    // The height is measured at the width of the hint above it. Before the page is laid out that
    // width is 0, so the size hint is used instead.
    const int hintHeight = width > 0 ? m_hintStuck->heightForWidth(width) : m_hintStuck->sizeHint().height();
    showOrHide(m_hintStuck, before.hintStuck.has_value(), after.hintStuck.has_value(), hintHeight);
    // The reopen button only fades, because -1 leaves its height alone.
    showOrHide(m_reopen, before.reopenButton.has_value(), after.reopenButton.has_value(), -1);
    m_change = new MotionAnimation(Motion::standardSpring(ReduceMotion::of(this)), this);
    connect(m_change, &QVariantAnimation::valueChanged, this, [this, change = m_change] {
        move(change->at(0, 1));
    });
    // When the spring finishes, settle clears the moves and applies the final state.
    connect(m_change, &QAbstractAnimation::finished, this, &PermissionStep::settle);
    // The pieces are put at their starting state before the first frame, so the final look never
    // shows for a moment.
    move(0);
    m_change->run();
}

void PermissionStep::move(double progress)
{
    for (const Move &m : m_moves) {
        if (!m.piece) {
            continue;
        }
        MotionState &state = MotionState::of(m.piece);
        // The spring's value is clamped to the range 0 to 1, so fades and heights never go outside
        // their range. A 34-point hint at progress 0.5 is 17 points tall whether it is showing or
        // hiding.
        const double p = std::clamp(progress, 0.0, 1.0);
        if (m.kind == Move::Kind::restyle) {
            state.change = p;
        } else {
            const double shown = m.kind == Move::Kind::show ? p : 1 - p;
            state.fade = shown;
            if (m.height >= 0) {
                m.piece->setFixedHeight(static_cast<int>(std::lround(m.height * shown)));
            }
        }
        state.changed();
    }
}

void PermissionStep::settle()
{
    // The animation is disconnected before it is stopped, so no further frame reaches move, and it
    // is deleted later because settle can run from its own finished signal.
    if (m_change) {
        m_change->disconnect(this);
        m_change->stop();
        m_change->deleteLater();
    }
    for (const Move &m : m_moves) {
        if (!m.piece) {
            continue;
        }
        MotionState &state = MotionState::of(m.piece);
        state.fade = 1;
        state.change = 1;
        state.before = QPixmap();
        state.changed();
        // Resetting the minimum and maximum height undoes the fixed height that move set, giving
        // the row back to the layout.
        if (m.height >= 0) {
            m.piece->setMinimumHeight(0);
            m.piece->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    m_moves.clear();
    // what the grant hides goes now, and the hidden hint's text with it
    apply();
}

void PermissionStep::follow(PermissionMonitor &monitor)
{
    // Only one monitor drives the page at a time: the earlier connection is cut before the new one
    // is made.
    disconnect(m_followed);
    m_followed = connect(&monitor, &PermissionMonitor::grantedChanged, this, &PermissionStep::setGranted);
    // Shows the monitor's current grant now, without waiting for its next change.
    setGranted(monitor.granted());
}

bool PermissionStep::event(QEvent *event)
{
    // A view environment change recolours the page; the event is still passed on to QWidget.
    if (event->type() == ViewEnv::changeType()) {
        restyle();
    }
    return QWidget::event(event);
}

} // namespace gantrix
