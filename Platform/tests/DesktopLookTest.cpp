// Tests of DesktopLook and DesktopAppearance: the portal's colour scheme and GNOME and KDE motion.
#include "Platform/DesktopLook.h"

#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include "TempDesktop.h"
#include "testsupport/WaitUntil.h"

using namespace platform;

namespace
{

void ensureApplication()
{
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "PlatformTests";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

/// A desktop portal that answers the colour-scheme setting like the real one (a variant inside a variant).
class FakePortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
};

/// Puts enable-animations of the test desktop's GNOME schema back to its default, whatever an earlier test of the
/// process left.
void resetAnimations()
{
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_reset(settings, "enable-animations");
    g_object_unref(settings);
}

/// The fake portal's name on the bus, given back however the test ends, so a later test of the process finds the bus
/// without a portal.
struct PortalName {
    QDBusConnection bus;
    ~PortalName()
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
};

} // namespace

TEST(DesktopLook, ReadsThePortalsColourScheme)
{
    struct Case {
        std::uint32_t value;
        std::optional<ColorScheme> expected;
    };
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
    EXPECT_EQ(DesktopLook::schemeFromWindowLightness(30), ColorScheme::dark);
    EXPECT_EQ(DesktopLook::schemeFromWindowLightness(239), ColorScheme::light);
}

TEST(DesktopLook, ReadsKdesAnimationFactor)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    };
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
    EXPECT_FALSE(DesktopLook::reduceMotionFrom(std::nullopt, std::nullopt));
    EXPECT_FALSE(DesktopLook::reduceMotionFrom(true, 1.0));
    EXPECT_TRUE(DesktopLook::reduceMotionFrom(false, std::nullopt));
    EXPECT_TRUE(DesktopLook::reduceMotionFrom(std::nullopt, 0.0));
    EXPECT_FALSE(DesktopLook::reduceMotionFrom(std::nullopt, 0.25));
}

TEST(DesktopLook, ReadsGnomeSettingsOnlyFromInstalledSchemas)
{
    if (const std::string &problem = TempDesktop::settingsSchemasProblem(); !problem.empty()) {
        FAIL() << problem;
    }
    resetAnimations();

    // opening a schema that is not installed would end the process
    EXPECT_EQ(DesktopLook::gsettingsBool("org.example.not.installed", "enable-animations"), std::nullopt);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "no-such-key"), std::nullopt);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "gtk-theme"), std::nullopt) << "not a boolean";
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "enable-animations"), true);

    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "enable-animations"), false);
    g_object_unref(settings);
    resetAnimations();
}

TEST(DesktopAppearance, FollowsThePortalAndGnomesAnimationSetting)
{
    ensureApplication();
    resetAnimations();
    // the portal is another client of the bus, as the real one is
    FakePortal portal;
    const PortalName name{QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))};
    QDBusConnection bus = name.bus;
    if (!bus.isConnected()) {
        FAIL() << "no session bus";
    }
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
        &portal,
        QDBusConnection::ExportAllSlots));
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        FAIL() << "a desktop portal already runs on this bus";
    }
    auto &appearance = DesktopAppearance::shared();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return appearance.portalScheme().has_value();
    }));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);

    int changes = 0;
    // the reader outlives the test: the counting ends with it
    const QObject counting;
    QObject::connect(&appearance, &DesktopAppearance::changed, &counting, [&] {
        ++changes;
    });
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(2u));
    bus.send(signal);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return appearance.colorScheme() == ColorScheme::light;
    }));
    EXPECT_EQ(changes, 1);

    // no preference: the palette decides again
    signal.setArguments({QStringLiteral("org.freedesktop.appearance"),
        QStringLiteral("color-scheme"),
        QVariant::fromValue(QDBusVariant(0u))});
    bus.send(signal);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !appearance.portalScheme().has_value();
    }));

    if (const std::string &problem = TempDesktop::settingsSchemasProblem(); !problem.empty()) {
        FAIL() << problem;
    }
    EXPECT_FALSE(appearance.reduceMotion());
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return appearance.reduceMotion();
    }));
    g_settings_set_boolean(settings, "enable-animations", TRUE);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !appearance.reduceMotion();
    }));
    g_object_unref(settings);
}

#include "DesktopLookTest.moc"
