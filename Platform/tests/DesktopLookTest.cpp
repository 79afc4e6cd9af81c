#include "Platform/DesktopLook.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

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

/// GNOME's interface schema, cut down, compiled into a folder of the test and kept in memory; it is this process's
/// schema source only when nothing read schemas before.
struct TestSchemas {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("desktop-look-" + std::to_string(getpid()));
    bool ready = false;
    std::string why;

    TestSchemas()
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "org.gnome.desktop.interface.gschema.xml")
            << "<schemalist><schema id=\"org.gnome.desktop.interface\" path=\"/org/gnome/desktop/interface/\">"
               "<key name=\"enable-animations\" type=\"b\"><default>true</default></key>"
               "<key name=\"gtk-theme\" type=\"s\"><default>'Adwaita'</default></key>"
               "</schema></schemalist>";
        const std::string compile = "glib-compile-schemas '" + folder.string() + "' 2>/dev/null";
        if (std::system(compile.c_str()) != 0) {
            why = "glib-compile-schemas is not installed";
            return;
        }
        setenv("GSETTINGS_SCHEMA_DIR", folder.c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        GSettingsSchema *schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
            "org.gnome.desktop.interface",
            TRUE);
        if (!schema) {
            why = "this process read its schemas before the test (run it on its own)";
            return;
        }
        g_settings_schema_unref(schema);
        ready = true;
    }
    ~TestSchemas()
    {
        unsetenv("GSETTINGS_SCHEMA_DIR");
        unsetenv("GSETTINGS_BACKEND");
        std::filesystem::remove_all(folder);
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
    const TestSchemas schemas;
    if (!schemas.ready) {
        FAIL() << schemas.why;
    }

    // opening a schema that is not installed would end the process
    EXPECT_EQ(DesktopLook::gsettingsBool("org.example.not.installed", "enable-animations"), std::nullopt);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "no-such-key"), std::nullopt);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "gtk-theme"), std::nullopt) << "not a boolean";
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "enable-animations"), true);

    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    EXPECT_EQ(DesktopLook::gsettingsBool("org.gnome.desktop.interface", "enable-animations"), false);
    g_object_unref(settings);
}

TEST(DesktopAppearance, FollowsThePortalAndGnomesAnimationSetting)
{
    ensureApplication();
    const TestSchemas schemas;
    // the portal is another client of the bus, as the real one is
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    if (!bus.isConnected()) {
        FAIL() << "no session bus";
    }
    FakePortal portal;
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
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] {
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
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));

    if (!schemas.ready) {
        FAIL() << schemas.why;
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
