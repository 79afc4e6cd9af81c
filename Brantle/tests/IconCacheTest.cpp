// Icons kept by application: looked up once, again after the application list or the icon theme changes.
#include "Brantle/model/IconCache.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>

#include "testsupport/QtApplication.h"

using namespace brantle;

TEST(IconCache, LooksUpOncePerApplicationUntilTheListOrTheThemeChanges)
{
    // The cache builds QIcon and QPixmap values, which need a Qt application object to exist
    // before the first call.
    testsupport::ensureApplication();
    struct Case {
        std::string id;
        bool listChanged;
        const char *theme; ///< the icon theme set before the call; none: left as it is
        bool looksUp;
    };
    // The rows run in order against one cache, so each row depends on the ones before it: the
    // fourth row bumps the list version, so an id cached in the second row is looked up again, and
    // the fifth row then finds the other id stale as well.
    const std::vector<Case> cases{
        {"firefox", false, nullptr, true},
        {"firefox", false, nullptr, false},
        {"google-chrome", false, nullptr, true},
        {"firefox", true, nullptr, true},
        {"google-chrome", false, nullptr, true},
        {"google-chrome", false, nullptr, false},
        {"firefox", false, "OtherTheme", true},
        {"firefox", false, nullptr, false},
    };
    // The global theme is kept here and put back after the loop, because the seventh row changes
    // it for the whole process.
    const QString theme = QIcon::themeName();
    std::uint64_t version = 0;
    // The cache reads the application-list version through this callback, so raising `version`
    // stands for the list changing.
    IconCache cache([&version] {
        return version;
    });
    int lookUps = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        if (c.listChanged) {
            ++version;
        }
        if (c.theme != nullptr) {
            QIcon::setThemeName(QString::fromLatin1(c.theme));
        }
        // A look-up is counted by calls of the factory passed below. A cached answer leaves the
        // count where it was.
        const int before = lookUps;
        const QIcon icon = cache.icon(c.id, [&] {
            ++lookUps;
            QPixmap pixmap(4, 4);
            pixmap.fill(Qt::red);
            return QIcon(pixmap);
        });
        EXPECT_EQ(lookUps - before, c.looksUp ? 1 : 0);
        EXPECT_FALSE(icon.isNull());
    }
    QIcon::setThemeName(theme);
}
