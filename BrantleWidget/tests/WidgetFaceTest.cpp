// Tests of WidgetFace and BrantleWidgetView: texts, the pause link, tint, clicks, reloads and pictures.
#include "BrantleWidget/WidgetFace.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleWidget/BrantleWidgetView.h"
#include "BrantleWidget/tests/WidgetTestSupport.h"
#include "BuildPaths.h"
#include "Platform/DesktopLook.h"
#include "Platform/HeldKeys.h"
#include "testsupport/FakeColorPortal.h"
#include "testsupport/NativeKeys.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

// Writes down the URLs a view asks to open, in order.
void recordOpens(BrantleWidgetView &view, QStringList &opens)
{
    // The lambda captures the list by reference, so the list must outlive every signal the view
    // emits.
    QObject::connect(&view, &BrantleWidgetView::openRequested, &view, [&opens](const QString &url) {
        opens.append(url);
    });
}

} // namespace

TEST(WidgetFace, TextsFollowPausedThenDefault)
{
    struct Case {
        WidgetState state;
        WidgetFace::Texts expected;
    };
    // Each case sets the three texts together: title, detail and link label.
    const Case cases[] = {
        {{true, true, "F", 4, "K"}, {"Paused", "Every link goes straight to F.", "Resume"}},
        {{false, true, "Safari", 4, "K"}, {"On", "4 rules, then Safari.", "Pause"}},
        {{false, false, "Safari", 9, "K"}, {"On", "Not the default browser.", "Pause"}},
        // paused wins over not being the default
        {{true, false, "Firefox", 0, "K"}, {"Paused", "Every link goes straight to Firefox.", "Resume"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.detail);
        EXPECT_EQ(WidgetFace::texts(c.state), c.expected);
    }
}

TEST(WidgetFace, LinkCarriesTheKeyAsItIs)
{
    // The link's verb is the opposite of the current state: paused gives resume.
    EXPECT_EQ(WidgetFace::actionURL("brantle", {true, true, "F", 1, "AB-12"}), "brantle://resume?key=AB-12");
    EXPECT_EQ(WidgetFace::actionURL("brantle", {false, true, "F", 1, "AB-12"}), "brantle://pause?key=AB-12");
    // the sample's empty key: a link the application ignores
    EXPECT_EQ(WidgetFace::actionURL("brantle", {false, true, "Safari", 3, ""}), "brantle://pause?key=");
    // text no URL can hold: no link
    EXPECT_EQ(WidgetFace::actionURL("brantle", {false, true, "F", 1, "a b"}), std::nullopt);
    // A scheme with a space fails to parse as well, whatever the key.
    EXPECT_EQ(WidgetFace::actionURL("bad scheme", {false, true, "F", 1, "K"}), std::nullopt);
}

TEST(WidgetFace, TintDependsOnlyOnTheAppearance)
{
    EXPECT_EQ(WidgetFace::tint(true), QColor::fromRgbF(1.0F, 0.85F, 0.4F));
    EXPECT_EQ(WidgetFace::tint(false), QColor::fromRgbF(0.46F, 0.33F, 0.0F));
    test::ensureApplication();
    WidgetFace face;
    // test::appearance(dark) gives a palette; with no forced value and no portal scheme, that
    // palette decides isDark. setDark(true) then overrides the light palette set just before.
    face.setPalette(test::appearance(true));
    EXPECT_TRUE(face.isDark());
    face.setPalette(test::appearance(false));
    EXPECT_FALSE(face.isDark());
    face.setDark(true);
    EXPECT_TRUE(face.isDark());
}

TEST(WidgetFace, TitleIsBoldInTheKitsRoundedFace)
{
    test::ensureApplication();
    WidgetFace face;
    const QFont title = face.titleFont(22);
    EXPECT_EQ(title.weight(), QFont::Bold);
    // the rounded face the kit draws its rounded texts in, where one is installed; else the face's own font
    const QString rounded = platform::DesktopLook::roundedFamily();
    // The family is compared against the face's own QWidget font, since WidgetFace::font is
    // private and takes sizes.
    EXPECT_EQ(title.family(), rounded.isEmpty() ? static_cast<const QWidget &>(face).font().family() : rounded);
}

TEST(BrantleWidgetView, MediumShowsTheLinkAndClicksOpenOwnURLs)
{
    test::ensureApplication();
    const BrantleWidget::Entry entry{{}, {false, true, "Safari", 4, "KEY-7"}};

    BrantleWidgetView small(BrantleWidget::Family::small);
    small.showEntry(entry);
    // The small view is 170 square and the medium one 364 by 170, so the small view draws no link.
    EXPECT_EQ(small.size(), QSize(170, 170));
    EXPECT_TRUE(small.linkRect().isEmpty());
    QStringList smallOpens;
    recordOpens(small, smallOpens);
    // On the small view a click anywhere, here near the bottom centre, opens settings.
    small.clickAt(QPoint(85, 150));
    EXPECT_EQ(smallOpens, QStringList{QStringLiteral("brantle://settings")});

    BrantleWidgetView medium(BrantleWidget::Family::medium);
    medium.showEntry(entry);
    EXPECT_EQ(medium.size(), QSize(364, 170));
    const QRect link = medium.linkRect();
    ASSERT_FALSE(link.isEmpty());
    EXPECT_TRUE(medium.rect().contains(link));
    // the link sits at the bottom, left, inside the padding
    EXPECT_EQ(link.left(), 16);
    EXPECT_EQ(link.bottom(), 170 - 16 - 1);
    QStringList opens;
    recordOpens(medium, opens);
    medium.clickAt(link.center());
    // A click away from the link opens settings; the order of the recorded URLs must match the
    // order of the clicks.
    medium.clickAt(QPoint(300, 30));
    EXPECT_EQ(opens, (QStringList{QStringLiteral("brantle://pause?key=KEY-7"), QStringLiteral("brantle://settings")}));

    // a key no URL can hold: the link is left out
    medium.showEntry({{}, {false, true, "Safari", 4, "bad key"}});
    EXPECT_TRUE(medium.linkRect().isEmpty());
}

TEST(BrantleWidgetView, AHeldKeyOpensTheLinkOnceAndAFreshPressAgain)
{
    test::ensureApplication();
    // Each key comes with the native code the test support sends it with.
    const testsupport::NativeKey keys[] = {{Qt::Key_Return, Qt::NoModifier, 36}, {Qt::Key_Space, Qt::NoModifier, 65}};
    for (const testsupport::NativeKey &key : keys) {
        // Repeats are sent either flagged as repeats or as unmarked press and release pairs, and
        // both must count as one held press.
        for (const auto how : {testsupport::Repeats::flagged, testsupport::Repeats::pairs}) {
            SCOPED_TRACE(std::string(key.key == Qt::Key_Space ? "Space" : "Return")
                + (how == testsupport::Repeats::flagged ? ", flagged repeats" : ", unflagged"));
            BrantleWidgetView view(BrantleWidget::Family::medium);
            view.showEntry({{}, {false, true, "Safari", 4, "KEY-7"}});
            QStringList opens;
            recordOpens(view, opens);
            testsupport::showWithKeys(view, &view);
            // One press followed by three repeats of the same key.
            testsupport::holdKey(key, 3, how);
            EXPECT_EQ(opens.size(), 1) << "a press and three repeats open the link once";
            testsupport::tapNativeKey(key);
            EXPECT_EQ(opens.size(), 2) << "a fresh press opens it again";
            EXPECT_EQ(opens.value(0).toStdString(), "brantle://pause?key=KEY-7");
        }
    }
    // a key already down as the widget shows opens nothing until it is pressed again
    platform::HeldKeys::overrideKeysDown(std::vector<std::uint32_t>{keys[0].scan});
    BrantleWidgetView view(BrantleWidget::Family::medium);
    view.showEntry({{}, {false, true, "Safari", 4, "KEY-7"}});
    QStringList opens;
    recordOpens(view, opens);
    testsupport::showWithKeys(view, &view);
    platform::HeldKeys::overrideKeysDown(std::nullopt);
    // Two presses with no release in between open nothing, because the key was down from before
    // the view showed.
    testsupport::sendNativeKey(keys[0], true);
    testsupport::sendNativeKey(keys[0], true);
    EXPECT_TRUE(opens.isEmpty());
    testsupport::sendNativeKey(keys[0], false);
    // After the release, a whole tap opens the link once.
    testsupport::tapNativeKey(keys[0]);
    EXPECT_EQ(opens.size(), 1);
}

TEST(BrantleWidgetView, ReloadsWhenTheFileIsReplaced)
{
    test::ensureApplication();
    const fs::path data = test::freshFolder("watch");
    // nothing exists yet, not even the data folder
    const fs::path container = data / "share" / "GNTX.com.gantrix.quib";
    // The data folder and the container are both missing when watching starts, so the watch must
    // pick up folders created later.
    setenv("XDG_DATA_HOME", (data / "share").c_str(), 1);
    BrantleWidgetView view(BrantleWidget::Family::medium);
    view.showEntry(BrantleWidget::Provider::timeline().entries.front());
    view.watch(container);
    // With no file to read, the face shows the sample.
    EXPECT_EQ(view.face()->state(), BrantleWidget::sample());

    fs::create_directories(container);
    test::replaceFile(container / "brantle-widget.json", WidgetState{true, true, "Firefox", 2, "K1"}.encoded());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return view.face()->state() == WidgetState{true, true, "Firefox", 2, "K1"};
    }));
    // replaced again by a rename: the new file is seen too
    test::replaceFile(container / "brantle-widget.json", WidgetState{false, true, "Firefox", 3, "K2"}.encoded());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return view.face()->state() == WidgetState{false, true, "Firefox", 3, "K2"};
    }));
    // a broken write shows the sample, as when nothing can be read
    test::replaceFile(container / "brantle-widget.json", "{");
    // Unparsable text falls back to the sample, as a missing file does.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return view.face()->state() == BrantleWidget::sample();
    }));
    unsetenv("XDG_DATA_HOME");
}

TEST(BrantleWidgetView, TakesLightOrDarkFromTheDesktopPortalAsTheWindowsDo)
{
    test::ensureApplication();
    // The fake portal starts with the scheme that the first wait below expects to read as dark.
    testsupport::FakeColorPortal portal(1);
    if (!portal.running()) {
        FAIL() << "no session bus, or a desktop portal already runs on it";
    }
    BrantleWidgetView view(BrantleWidget::Family::medium);
    // a light Qt palette, as a style that does not follow the desktop gives
    view.setPalette(test::appearance(false));
    view.showEntry({{}, {false, true, "Firefox", 4, "K"}});
    // the background below the face
    const auto background = [&view] {
        // The pixel is sampled at the middle column, six pixels above the bottom edge, where the
        // test takes the background below the face to show.
        return view.grab().toImage().pixelColor(view.width() / 2, view.height() - 6).lightness();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return view.face()->isDark();
    })) << "the portal says dark";
    // A lightness under 128 counts as dark. The light palette set above is overruled because it
    // disagrees with the portal.
    EXPECT_LT(background(), 128);
    EXPECT_GT(view.face()->textColor().lightness(), 128) << "light text on the dark face";

    portal.setScheme(2);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !view.face()->isDark();
    })) << "the desktop switched to light";
    EXPECT_GT(background(), 128);
    EXPECT_LT(view.face()->textColor().lightness(), 128);

    // no preference: the palette decides again, for the tests that follow too
    portal.setScheme(0);
    ASSERT_TRUE(testsupport::waitUntil([] {
        return !platform::DesktopAppearance::shared().portalScheme().has_value();
    }));
    view.setPalette(test::appearance(true));
    // With no portal preference, the dark palette alone makes the face dark again.
    EXPECT_TRUE(view.face()->isDark());
}

TEST(BrantleWidgetView, GalleryPictures)
{
    test::ensureApplication();
    // The pictures are written into a gallery folder under the build directory and kept after the
    // test.
    const fs::path gallery = fs::path(BRANTLE_BUILD_DIR) / "gallery";
    fs::create_directories(gallery);
    struct Shot {
        const char *name;
        WidgetState state;
    };
    const Shot shots[] = {
        {"on", {false, true, "Firefox", 4, "K"}},
        {"paused", {true, true, "Firefox", 4, "K"}},
        {"not-default", {false, false, "Firefox", 4, "K"}},
        {"sample", BrantleWidget::sample()},
        {"long-fallback", {true, true, "Firefox Developer Edition Nightly Build With A Very Long Name Indeed", 4, "K"}},
    };
    for (const auto &shot : shots) {
        // Every state is drawn in every family and in both appearances, one picture each.
        for (const auto family : BrantleWidget::families) {
            for (const bool dark : {false, true}) {
                BrantleWidgetView view(family);
                view.setPalette(test::appearance(dark));
                view.showEntry({{}, shot.state});
                const QImage image = view.grab().toImage();
                ASSERT_FALSE(image.isNull());
                // something was drawn besides the background
                EXPECT_NE(image.pixelColor(view.width() / 2, view.height() / 2), QColor(Qt::transparent));
                // The file name is built from state, family and appearance, for example
                // widget-on-small-light.png.
                const std::string file = std::string("widget-") + shot.name + "-"
                    + (family == BrantleWidget::Family::small ? "small" : "medium") + "-" + (dark ? "dark" : "light")
                    + ".png";
                EXPECT_TRUE(image.save(QString::fromStdString((gallery / file).string())));
            }
        }
    }
}
