// Tests of EvenDigits and InkLabel's even digits: digits take cells of one width in fonts whose own are even or not.
#include "GantrixUI/foundation/EvenDigits.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "GantrixUI/foundation/InkLabel.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

QFont sized(const QString &family)
{
    QFont font(family);
    font.setPixelSize(13);
    return font;
}

/// An installed font whose digits differ in width, none when every font's are even.
std::optional<QFont> unevenFont()
{
    for (const QString &family : QFontDatabase::families()) {
        const QFont font = sized(family);
        if (!EvenDigits::even(font)) {
            return font;
        }
    }
    return std::nullopt;
}

/// The columns holding ink in `image`: first and last, or (-1, -1) when blank.
std::pair<int, int> inkColumns(const QImage &image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(EvenDigits, NumbersOfOneLengthTakeOneWidth)
{
    SeamTestSupport::ensureApplication();
    std::vector<QFont> fonts{sized(QStringLiteral("DejaVu Sans"))};
    if (const std::optional<QFont> uneven = unevenFont()) {
        fonts.push_back(*uneven);
    }
    for (const QFont &font : fonts) {
        SCOPED_TRACE(font.family().toStdString());
        const QFontMetricsF metrics(font);
        EXPECT_DOUBLE_EQ(EvenDigits::width(font, u"11:11"), EvenDigits::width(font, u"08:48"));
        EXPECT_DOUBLE_EQ(EvenDigits::width(font, u"1"), EvenDigits::cell(font));
        // text without digits keeps the font's own widths
        EXPECT_DOUBLE_EQ(EvenDigits::width(font, u"Version"), metrics.horizontalAdvance(QStringLiteral("Version")));
        EXPECT_EQ(EvenDigits::extra(font, u"Version"), 0);
        if (EvenDigits::even(font)) {
            EXPECT_EQ(EvenDigits::extra(font, u"3 of 10 ticked"), 0);
        }

        // a label asks for the same width whatever its digits, and cuts a long text to the room it has
        InkLabel ones(QStringLiteral("111 selected"), font, Ink::primary());
        InkLabel zeros(QStringLiteral("808 selected"), font, Ink::primary());
        ones.setEvenDigits(true);
        zeros.setEvenDigits(true);
        EXPECT_EQ(ones.sizeHint(), zeros.sizeHint());
        const QString whole = QStringLiteral("1111111111 of 1111111111");
        const QString cut = EvenDigits::elided(font, whole, Qt::ElideRight, 60);
        EXPECT_LE(EvenDigits::width(font, cut), 60);
        EXPECT_LT(cut.size(), whole.size());
        EXPECT_EQ(EvenDigits::elided(font, whole, Qt::ElideRight, 1000), whole);
    }
}

TEST(EvenDigits, EachDigitSitsInTheMiddleOfItsCell)
{
    SeamTestSupport::ensureApplication();
    const std::optional<QFont> uneven = unevenFont();
    if (!uneven) {
        GTEST_SKIP() << "no installed font has digits of different widths";
    }
    const double cell = EvenDigits::cell(*uneven);
    const QFontMetricsF metrics(*uneven);
    // the narrowest digit shows the centring best
    QChar narrowest = QLatin1Char('0');
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) < metrics.horizontalAdvance(narrowest)) {
            narrowest = QLatin1Char(digit);
        }
    }
    QImage image(static_cast<int>(std::ceil(cell)) + 20, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(*uneven);
        painter.setPen(Qt::black);
        EvenDigits::draw(painter, QRectF(10, 0, cell, 40), Qt::AlignLeft | Qt::AlignVCenter, QString(narrowest));
    }
    const auto [first, last] = inkColumns(image);
    ASSERT_GE(first, 0);
    // the ink's middle is the cell's middle, give or take the glyph's own side bearings
    EXPECT_NEAR((first + last + 1) / 2.0, 10 + cell / 2, 2.0);
}
