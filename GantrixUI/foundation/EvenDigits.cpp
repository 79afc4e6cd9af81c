// Digits in cells of one width: the font's own shaping where its digits are already even, cells where they are not.
#include "GantrixUI/foundation/EvenDigits.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

namespace gantrix::EvenDigits
{

namespace
{

// Only the ASCII digits 0 to 9 count; digits of other scripts are measured and drawn as ordinary
// text.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// Calls `run` for each stretch of non-digits and `digit` for each digit, in order.
template<typename Run, typename Digit>
void split(QStringView text, Run run, Digit digit)
{
    qsizetype start = 0;
    // The loop runs one step past the end so the last stretch of non-digits is still handed on.
    // For "a12b": 'a' is skipped, '1' hands on the run "a" and the digit, '2' hands on only the
    // digit (start already equals i), 'b' is skipped, and the final step hands on "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isDigit(text[i])) {
            continue;
        }
        if (i > start) {
            run(text.mid(start, i - start));
        }
        if (i < text.size()) {
            digit(text[i]);
        }
        start = i + 1;
    }
}

} // namespace

// Scans all ten digits and keeps the largest advance, so every digit fits inside the cell.
double cell(const QFont &font)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return widest;
}

// Compares each digit's advance exactly with that of '0' and stops at the first one that differs.
bool even(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) {
            return false;
        }
    }
    return true;
}

double width(const QFont &font, QStringView text)
{
    const QFontMetricsF metrics(font);
    // A font with even digits is measured as one string, keeping its shaping across digits.
    if (even(font)) {
        return metrics.horizontalAdvance(text.toString());
    }
    const double digitCell = cell(font);
    double total = 0;
    // Each stretch of non-digits is measured on its own, and each digit adds one full cell
    // whatever its own advance.
    split(
        text,
        [&](QStringView run) {
            total += metrics.horizontalAdvance(run.toString());
        },
        [&](QChar) {
            total += digitCell;
        });
    return total;
}

int extra(const QFont &font, QStringView text)
{
    const double own = QFontMetricsF(font).horizontalAdvance(text.toString());
    // Rounds up and never goes below zero: cells adding 2.3 give 3, and a font whose own shaping
    // is wider than the cells gives 0.
    return static_cast<int>(std::ceil(std::max(0.0, width(font, text) - own)));
}

QString elided(const QFont &font, const QString &text, Qt::TextElideMode mode, double room)
{
    const QFontMetricsF metrics(font);
    const double full = width(font, text);
    // Text that fits with its digits in cells comes back unchanged.
    if (full <= room) {
        return text;
    }
    // cutting first to the room the cells leave over the font's own widths always ends short enough
    const double extra = full - metrics.horizontalAdvance(text);
    // For a full width of 100, an own width of 94 and a room of 80, Qt elides to 74 by the font's
    // own widths.
    return metrics.elidedText(text, mode, std::max(0.0, room - extra));
}

void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, QStringView text)
{
    const QFont font = painter.font();
    const QFontMetricsF metrics(font);
    const double total = width(font, text);
    double x = box.left();
    // Right alignment wins over centring, and without either the text starts at the box's left.
    if (alignment & Qt::AlignRight) {
        x = box.right() - total;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - total) / 2;
    }
    // The baseline defaults to one ascent below the top; bottom alignment puts it one descent
    // above the bottom, and vertical centring centres the line's full height.
    double y = box.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) {
        y = box.bottom() - metrics.descent();
    } else if (alignment & Qt::AlignVCenter) {
        y = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    }
    if (even(font)) {
        // Even digits need no cells, so the whole text is drawn at once with the font's own
        // shaping.
        painter.drawText(QPointF(x, y), text.toString());
        return;
    }
    const double digitCell = cell(font);
    split(
        text,
        [&](QStringView run) {
            const QString part = run.toString();
            painter.drawText(QPointF(x, y), part);
            // A stretch of non-digits moves the pen by its own advance.
            x += metrics.horizontalAdvance(part);
        },
        [&](QChar digit) {
            const QString one(digit);
            // Each digit is offset by half the room its cell leaves: a cell of 8 and a '1' of 6
            // put the '1' 1 to the right.
            painter.drawText(QPointF(x + (digitCell - metrics.horizontalAdvance(one)) / 2, y), one);
            x += digitCell;
        });
}

} // namespace gantrix::EvenDigits
