// Tests of DesktopLook and DesktopAppearance: the portal's colour scheme and GNOME and KDE motion.
#include "Platform/DesktopLook.h"

#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "TempDesktop.h"
#include "testsupport/FakeColorPortal.h"
#include "testsupport/WaitUntil.h"

using namespace platform;

namespace
{

// Creates one QGuiApplication per process and returns at once when a test has already made one. Qt
// needs argc and argv to stay valid for the application's whole life, so they are static.
void ensureApplication()
{
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "PlatformTests";
    static char *argv[] = {name, nullptr};
    // Being a function-local static, the application is built on the first call only and lives
    // until the process exits.
    static QGuiApplication app(argc, argv);
}

/// Puts enable-animations of the test desktop's GNOME schema back to its default, whatever an earlier test of the
/// process left.
void resetAnimations()
{
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_reset(settings, "enable-animations");
    g_object_unref(settings);
}

} // namespace

TEST(DesktopLook, ReadsThePortalsColourScheme)
{
    struct Case {
        std::uint32_t value;
        std::optional<ColorScheme> expected;
    };
    // Values 1 and 2 name dark and light, while 0 and any other value such as 7 give no scheme, so
    // the caller falls back to another source.
    const Case cases[] = {
        {0, std::nullopt},
        {1, ColorScheme::dark},
        {2, ColorScheme::light},
        {7, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DesktopLook::schemeFromPortal(c.value), c.expected);
    }
    // These two lightness values only pin the ends of the range, 30 reading dark and 239 light;
    // the cut between them is not tested here.
    EXPECT_EQ(DesktopLook::schemeFromWindowLightness(30), ColorScheme::dark);
    EXPECT_EQ(DesktopLook::schemeFromWindowLightness(239), ColorScheme::light);
}

TEST(DesktopLook, ReadsKdesAnimationFactor)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    };
    // Only the [KDE] group counts, and CRLF endings and spaces around key and value are tolerated.
    // A non-number or a negative factor gives nothing, and when the key appears twice the later
    // value wins, so 1 then 0 reads 0.
    const Case cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", 0.0},
        {"[General]\nfoo=1\n\n[KDE]\r\nLookAndFeelPackage=x\r\n AnimationDurationFactor = 0.5 \r\n", 0.5},
        {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=-1\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor=0\n", 0.0},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DesktopLook::kdeAnimationFactor(c.text), c.expected);
    }
}

TEST(DesktopLook, EitherDesktopCanAskForLessMotion)
{
    // With nothing known, motion stays. A false boolean alone is enough to reduce it, and so is a
    // factor of exactly 0 alone. A slowed factor such as 0.25 is not.
    EXPECT_FALSE(DesktopLook::reduceMotionFrom(std::nullopt, std::nullopt));
    EXPECT_FALSE(DesktopLook::reduceMotionFrom(true, 1.0));
    EXPECT_TRUE(DesktopLook::reduceMotionFrom(false, std::nullopt));
    EXPECT_TRUE(DesktopLook::reduceMotionFrom(std::nullopt, 0.0));
    EXPECT_FALSE(DesktopLook::reduceMotionFrom(std::nullopt, 0.25));
}

TEST(DesktopLook, RoundedFaceIsTheFirstKnownOneInstalled)
{
    struct Case {
        QStringList installed;
        QString expected;
    };
    // The answer follows DesktopLook's own order of preference, not the installed order, so Nunito
    // wins over an earlier Comfortaa. Names must match exactly, so "nunito" finds nothing.
    const Case cases[] = {
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("Comfortaa"), QStringLiteral("Nunito")},
            QStringLiteral("Nunito")},
        {{QStringLiteral("Comfortaa")}, QStringLiteral("Comfortaa")},
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("nunito")}, QString()},
        {{}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.installed.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(DesktopLook::roundedFamily(c.installed), c.expected);
    }
}

TEST(DesktopLook, ReadsGnomeSettingsOnlyFromInstalledSchemas)
{
    // A non-empty problem means the test desktop's schemas cannot be used, so the test fails here
    // before any GSettings call can touch a missing schema.
    if (const std::string &problem = TempDesktop::settingsSchemasProblem(); !problem.empty()) {
        FAIL() << problem;
    }
    // The reset makes the default true readable below, whatever an earlier test wrote.
    resetAnimations();

    // opening a schema that is not installed would end the process
    EXPECT_EQ(DesktopLook::gsettingsBool("org.example.not.installed", "enable-animations"), std::nullopt);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "no-such-key"), std::nullopt);
    // gtk-theme holds a string, so reading it as a boolean must give nothing rather than a
    // converted value.
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "gtk-theme"), std::nullopt) << "not a boolean";
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "enable-animations"), true);

    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    // The false value is written through a separate GSettings object, so the read below goes
    // through DesktopLook's own lookup.
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "enable-animations"), false);
    g_object_unref(settings);
    resetAnimations();
}

TEST(DesktopAppearance, FollowsThePortalAndGnomesAnimationSetting)
{
    ensureApplication();
    resetAnimations();
    // The fake portal starts at 1, which reads dark by the cases above.
    testsupport::FakeColorPortal portal(1);
    if (!portal.running()) {
        FAIL() << "no session bus, or a desktop portal already runs on it";
    }
    auto &appearance = DesktopAppearance::shared();
    // The portal's answer arrives asynchronously, so the test polls until the shared reader has
    // seen it.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return appearance.portalScheme().has_value();
    }));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);

    int changes = 0;
    // the reader outlives the test: the counting ends with it
    const QObject counting;
    // The lambda holds `changes` by reference. Since `counting` is declared after `changes`, it is
    // destroyed first, which drops the connection before the counter goes away.
    QObject::connect(&appearance, &DesktopAppearance::changed, &counting, [&] {
        ++changes;
    });
    portal.setScheme(2);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return appearance.colorScheme() == ColorScheme::light;
    }));
    // A single switch from dark to light must emit `changed` exactly once.
    EXPECT_EQ(changes, 1);

    // no preference: the palette decides again
    portal.setScheme(0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !appearance.portalScheme().has_value();
    }));

    if (const std::string &problem = TempDesktop::settingsSchemasProblem(); !problem.empty()) {
        FAIL() << problem;
    }
    // Animations were reset to enabled at the start, so no reduction is expected yet.
    EXPECT_FALSE(appearance.reduceMotion());
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    // The new value reaches the shared reader through the event loop, so this polls instead of
    // reading at once.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return appearance.reduceMotion();
    }));
    g_settings_set_boolean(settings, "enable-animations", TRUE);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !appearance.reduceMotion();
    }));
    g_object_unref(settings);
}
