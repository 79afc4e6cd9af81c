// The picker's small views: the link's kind symbol and subject, the copy button and the key help.
#include "Brantle/picker/PickerPieces.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "BrantleCore/Words.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/KeyCap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

constexpr double symbolSide = 14;

using platform::qs;

gantrix::InkLabel *tertiaryWord(const std::string &text, QWidget *parent)
{
    return new gantrix::InkLabel(qs(text), gantrix::Font::plain11_5(), gantrix::Ink::tertiary(), parent);
}

} // namespace

QString commandKey(char letter)
{
    return qs(gantrix::Copy::Keys::commandSymbol() + gantrix::Copy::Keys::symbolSeparator()) + QLatin1Char(letter);
}

KindSymbol::KindSymbol(std::string_view symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    // The widget is fixed at symbolSide by symbolSide (14 by 14); paintEvent scales its 16-unit
    // drawing box down to fit.
    setFixedSize(static_cast<int>(symbolSide), static_cast<int>(symbolSide));
    // Mouse events pass through to the widget beneath, so the symbol never takes a click or a
    // hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KindSymbol::setSymbol(std::string_view symbol)
{
    // An equal symbol changes nothing and causes no repaint.
    if (m_symbol != symbol) {
        m_symbol = symbol;
        update();
    }
}

void KindSymbol::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    const QColor ink = env.accent.ink.resolve(env.colorScheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // All drawing below uses a 16 by 16 box whatever the widget's size. At 14 pixels each unit is
    // 0.875 pixels, and the 1.6 pen is scaled with it to about 1.4 pixels.
    painter.scale(width() / 16.0, height() / 16.0);
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath mark;
    // "doc" is a page outline whose top right corner is cut diagonally, from (9.5, 1.5) to (12.5,
    // 4.5).
    if (m_symbol == "doc") {
        mark.moveTo(3.5, 1.5);
        mark.lineTo(9.5, 1.5);
        mark.lineTo(12.5, 4.5);
        mark.lineTo(12.5, 14.5);
        mark.lineTo(3.5, 14.5);
        mark.closeSubpath();
    } else if (m_symbol == "link") {
        // two chain links, slanted
        painter.translate(8, 8);
        // The origin is first moved to the centre (8, 8), so the rotation turns the links about
        // the middle of the box. The two rounded rectangles span x from -7.5 to 1 and from -1 to
        // 7.5, overlapping by 2 units.
        painter.rotate(-45);
        mark.addRoundedRect(QRectF(-7.5, -2.75, 8.5, 5.5), 2.75, 2.75);
        mark.addRoundedRect(QRectF(-1, -2.75, 8.5, 5.5), 2.75, 2.75);
    } else {
        // Every other name, "envelope" included, draws the envelope: a rounded rectangle with a
        // V-shaped flap meeting at (8, 9).
        mark.addRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        mark.moveTo(2, 4.5);
        mark.lineTo(8, 9);
        mark.lineTo(14, 4.5);
    }
    painter.drawPath(mark);
}

SubjectLine::SubjectLine(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    // The line takes any spare width but keeps the one-line height that minimumSizeHint gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // a line of text, read by its label ("Opening ...")
    gantrix::AccessibleMark::set(this, {QAccessible::StaticText});
}

void SubjectLine::setText(QString text)
{
    // Equal text is ignored. A new text calls updateGeometry because sizeHint's width follows the
    // text.
    if (m_text != text) {
        m_text = std::move(text);
        updateGeometry();
        update();
    }
}

QSize SubjectLine::sizeHint() const
{
    // The preferred width is the text's advance in the 13 semibold font, rounded up and never
    // under 40. For example, an advance of 120.3 gives 121, and 23.2 gives 40.
    const double width = QFontMetricsF(gantrix::Font::system13Semibold()).horizontalAdvance(m_text);
    return QSize(static_cast<int>(std::max(std::ceil(width), 40.0)), minimumSizeHint().height());
}

QSize SubjectLine::minimumSizeHint() const
{
    // The layout may squeeze the line down to 40 pixels. The middle elision in paintEvent handles
    // whatever no longer fits.
    return QSize(40, static_cast<int>(std::ceil(QFontMetricsF(gantrix::Font::system13Semibold()).height())));
}

void SubjectLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(gantrix::Ink::primary().resolve(gantrix::ViewEnv::of(this).colorScheme));
    // The text is drawn on a single line and cut in its middle, so both the start and the end of
    // the subject stay visible.
    gantrix::Look::ElidedText::paint(painter,
        QRectF(rect()),
        m_text,
        gantrix::Font::system13Semibold(),
        1,
        Qt::AlignLeft,
        Qt::ElideMiddle);
}

CopyButton::CopyButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_key(commandKey('C'))
{
    setText(qs(Words::copyLink()));
    setToolTip(qs(Words::copyLinkHelp()));
    // The button never takes keyboard focus, so keys keep going to the rest of the picker.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CopyButton::sizeHint() const
{
    const QFontMetricsF metrics(gantrix::PillButton::labelFont(false));
    const QSizeF pad = gantrix::PillButton::padding(false);
    // The width adds up the parts in the same order paintEvent draws them. For example, with a
    // title of 60, a key of 30 and a padding width of 12: 14 + 6 + 60 + 6 + 30 = 116, plus 24
    // gives 140.
    const double width = symbolSide + 6 + metrics.horizontalAdvance(text()) + 6 + metrics.horizontalAdvance(m_key);
    return QSize(static_cast<int>(std::ceil(width + 2 * pad.width())),
        static_cast<int>(std::ceil(metrics.height() + 2 * pad.height())));
}

QSize CopyButton::minimumSizeHint() const
{
    // The button cannot be made narrower than its content, so the layout never cuts the title or
    // the key.
    return sizeHint();
}

void CopyButton::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    const auto look = gantrix::PillButton::look(false, isDown(), isEnabled(), env.reduceMotion(), env.colorScheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The look's opacity applies to everything painted after this line.
    painter.setOpacity(look.opacity);
    // the capsule is the whole button, 26 high as every pill
    const QRectF shape(rect());
    painter.fillPath(gantrix::Look::capsule(shape), look.fill.resolve(env.colorScheme));
    // The border is stroked inside the shape with a radius of half the height, so it follows the
    // capsule.
    gantrix::Look::strokeInside(painter, shape, shape.height() / 2, 1, look.border);

    const QFont font = gantrix::PillButton::labelFont(false);
    const QFontMetricsF metrics(font);
    const QColor ink = gantrix::Ink::primary().resolve(env.colorScheme);
    // x walks from left to right, starting at the padding and adding the same gaps that sizeHint
    // counts.
    double x = gantrix::PillButton::padding(false).width();
    // The 14-high symbol box is centred vertically by placing its top 7 above the middle.
    gantrix::Symbol::paint(painter, QRectF(x, shape.center().y() - 7, symbolSide, 14), "doc.on.doc", ink);
    x += symbolSide + 6;
    painter.setFont(font);
    painter.setPen(ink);
    const double titleWidth = metrics.horizontalAdvance(text());
    painter.drawText(QRectF(x, shape.top(), titleWidth + 1, shape.height()), Qt::AlignVCenter, text());
    x += titleWidth + 6;
    painter.setPen(gantrix::Ink::tertiary().resolve(env.colorScheme));
    // The key gets the rest of the width up to the right edge.
    painter.drawText(QRectF(x, shape.top(), shape.right() - x, shape.height()), Qt::AlignVCenter, m_key);
}

KeyHints::KeyHints(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Passing margin as true puts an extra 8 of spacing before the cap, which separates the groups
    // of the help.
    const auto cap = [&](const QString &text, bool margin) {
        if (margin) {
            row->addSpacing(8);
        }
        row->addWidget(new gantrix::KeyCap(text, this), 0, Qt::AlignVCenter);
    };
    const auto word = [&](const std::string &text) {
        row->addWidget(tertiaryWord(text, this), 0, Qt::AlignVCenter);
    };
    cap(QStringLiteral("1"), false);
    word(Words::keysTo());
    cap(QStringLiteral("9"), false);
    word(Words::keysOrLetter());
    // The key symbol falls back to the literal character when the lookup returns none.
    cap(qs(gantrix::Copy::Keys::symbol(36).value_or("\u21A9")), true);
    word(Words::keysOpen());
    // Shift and its word go together, hidden where no choice opens a private window
    m_private = new QWidget(this);
    auto *shift = new QHBoxLayout(m_private);
    // The left margin of 8 matches the extra space the other groups get from cap(..., true).
    shift->setContentsMargins(8, 0, 0, 0);
    shift->setSpacing(4);
    shift->addWidget(new gantrix::KeyCap(qs(gantrix::Copy::Keys::shiftSymbol()), m_private), 0, Qt::AlignVCenter);
    shift->addWidget(tertiaryWord(Words::keysPrivate(), m_private), 0, Qt::AlignVCenter);
    row->addWidget(m_private, 0, Qt::AlignVCenter);
    cap(QStringLiteral("esc"), true);
    // The size is fixed, so showPrivate must call adjustSize for the help to grow or shrink.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qs(Words::pickerKeys()));
    gantrix::AccessibleControl::adopt(this);
}

void KeyHints::showPrivate(bool shown)
{
    // Hiding the container hides the Shift cap and its word together.
    m_private->setVisible(shown);
    // the spoken help says what the line shows
    setAccessibleName(qs(shown ? Words::pickerKeys() : Words::pickerKeysNoPrivate()));
    // Without this, the fixed-size widget would keep its old width after the private group is
    // shown or hidden.
    adjustSize();
}

bool KeyHints::showsPrivate() const
{
    // isHidden reports this group's own hidden flag. It stays correct before the KeyHints itself
    // is on screen, when isVisible would return false.
    return !m_private->isHidden();
}

} // namespace brantle
