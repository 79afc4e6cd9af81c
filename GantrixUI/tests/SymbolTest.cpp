// Tests of Symbol: theme icons come tinted, missing ones are painted.
#include "GantrixUI/foundation/Symbol.h"

#include <gtest/gtest.h>

#include <QImage>

#include "SeamTestSupport.h"

using namespace gantrix;

// Both a name found in the theme and an unknown name give a 16 px image drawn only in the tint.
TEST(Symbol, ThemeIconsAreTintedAndMissingOnesPainted)
{
    SeamTestSupport::ensureApplication();
    // Symbol names map to icon theme names. A name with no mapping gives nullopt.
    EXPECT_EQ(Symbol::iconName("checkmark"), "object-select-symbolic");
    EXPECT_EQ(Symbol::iconName("xmark.circle.fill"), "edit-clear-symbolic");
    EXPECT_EQ(Symbol::iconName("no.such.symbol"), std::nullopt);

    const QColor tint(200, 30, 90);
    // "checkmark" comes from the icon theme, while "no.such.symbol" takes the painted path.
    for (const char *symbol : {"checkmark", "no.such.symbol"}) {
        SCOPED_TRACE(symbol);
        const QImage image = Symbol::pixmap(symbol, 16, tint).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                // Only fully opaque pixels are checked, since partly transparent edge pixels blend
                // the tint.
                if (pixel.alpha() == 255) {
                    ++drawn;
                    EXPECT_EQ(pixel.rgb(), tint.rgb());
                }
            }
        }
        // At least one opaque pixel shows that something was actually drawn.
        EXPECT_GT(drawn, 0);
    }
    // This check comes after the pixel checks, so the painted path is still tested when the theme
    // lacks the icon.
    if (!Symbol::inTheme("checkmark")) {
        FAIL() << "the Adwaita icon theme is not installed";
    }
}
