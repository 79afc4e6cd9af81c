// How the desktop wants the application to look: light or dark from the portal, and reduced motion.
#include "Platform/DesktopLook.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gio/gio.h>

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace platform
{

namespace
{

// Reads how the desktop wants the application to look and keeps that reading current. The
// DesktopLook functions are pure conversions and single reads (portal value, window lightness,
// kdeglobals text, one GSettings boolean), and DesktopAppearance combines them. For the colour
// scheme, a forced value wins, then the portal's answer, then the palette. Reduce-motion is
// recomputed by readMotion whenever GNOME's key or KDE's file changes. The portal is read without
// blocking at construction and again each time its service registers, and its SettingChanged
// signal feeds the same setPortal, which emits changed only when the effective scheme moves.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// the whole message: its value argument is a variant whatever the setting's type
constexpr const char *settingChangedSlot = "1onSettingChanged(QDBusMessage)";

constexpr const char *gnomeInterface = "org.gnome.desktop.interface";
constexpr const char *enableAnimations = "enable-animations";

// Strips spaces, tabs and carriage returns from both ends, so CRLF files parse too: "  a=1\r"
// gives "a=1", and an all-blank line gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Uses XDG_CONFIG_HOME when set and non-empty, else HOME/.config; with neither it returns an empty
// path, which the constructor skips and which no file opens at, so KDE then reads as no factor.
std::filesystem::path kdeglobalsPath()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) {
        return std::filesystem::path(config) / "kdeglobals";
    }
    const char *home = std::getenv("HOME");
    return home ? std::filesystem::path(home) / ".config" / "kdeglobals" : std::filesystem::path();
}

// A missing or unreadable file gives none, so KDE then never asks for reduced motion.
std::optional<double> readKdeFactor()
{
    std::ifstream file(kdeglobalsPath());
    if (!file) {
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    return DesktopLook::kdeAnimationFactor(text.str());
}

// The portal's Read answers a variant inside a variant; ReadOne and the change signal a single one.
QVariant unwrapped(QVariant value)
{
    // Loops to peel the portal's nested variants; the userType check stops at values that merely
    // convert to QDBusVariant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

bool hasBoolKey(GSettingsSchema *schema, const char *key)
{
    // Checked first so that get_key is only asked for a key the schema really has; the key's
    // reference is released before returning.
    if (!g_settings_schema_has_key(schema, key)) {
        return false;
    }
    GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(schema, key);
    const bool isBool = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN);
    g_settings_schema_key_unref(schemaKey);
    return isBool;
}

// The palette's scheme; light without a Gui application (a core-only program has no palette).
ColorScheme paletteScheme()
{
    // qobject_cast yields null both for a core-only application and for no application at all.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return ColorScheme::light;
    }
    // A window lightness of 40 gives dark, one of 240 gives light.
    return DesktopLook::schemeFromWindowLightness(QGuiApplication::palette().color(QPalette::Window).lightness());
}

std::optional<ColorScheme> schemeOf(const QVariant &value)
{
    bool ok = false;
    // A non-numeric value gives none, and so does 0 (no preference), through schemeFromPortal.
    const uint number = unwrapped(value).toUInt(&ok);
    return ok ? DesktopLook::schemeFromPortal(number) : std::nullopt;
}

} // namespace

std::optional<ColorScheme> DesktopLook::schemeFromPortal(std::uint32_t value)
{
    switch (value) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return std::nullopt;
    }
}

ColorScheme DesktopLook::schemeFromWindowLightness(int lightness)
{
    // The boundary falls between 127 (dark) and 128 (light).
    return lightness < 128 ? ColorScheme::dark : ColorScheme::light;
}

QString DesktopLook::roundedFamily(const QStringList &installed)
{
    // The order is the preference: the first installed family wins even when later ones are also
    // installed.
    for (const char *name : {"SF Pro Rounded", "Nunito", "Varela Round", "M PLUS Rounded 1c", "Comfortaa"}) {
        const QString candidate = QString::fromLatin1(name);
        if (installed.contains(candidate)) {
            return candidate;
        }
    }
    return {};
}

const QString &DesktopLook::roundedFamily()
{
    // Computed once on the first call, so families installed afterwards are not seen.
    static const QString family = roundedFamily(QFontDatabase::families());
    return family;
}

std::optional<double> DesktopLook::kdeAnimationFactor(std::string_view kdeglobals)
{
    // A section header switches inKde on or off. The last AnimationDurationFactor line of a [KDE]
    // group decides, and a later bad value resets the result to none.
    // "[KDE]\nAnimationDurationFactor=0.5" gives 0.5, while "=abc" or "=-1" gives none, and the
    // key in other groups is ignored.
    bool inKde = false;
    std::optional<double> factor;
    while (!kdeglobals.empty()) {
        const auto end = kdeglobals.find('\n');
        const std::string_view line = trimmed(kdeglobals.substr(0, end));
        // A final line without a newline is still read: npos ends the loop after it.
        kdeglobals = end == std::string_view::npos ? std::string_view() : kdeglobals.substr(end + 1);
        if (line.starts_with('[')) {
            inKde = line == "[KDE]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inKde || equals == std::string_view::npos
            || trimmed(line.substr(0, equals)) != "AnimationDurationFactor") {
            continue;
        }
        const std::string value(trimmed(line.substr(equals + 1)));
        char *rest = nullptr;
        // The whole value must parse: for "0.5x", rest points at 'x' and the line is rejected.
        const double number = std::strtod(value.c_str(), &rest);
        factor =
            (!value.empty() && rest && *rest == '\0' && number >= 0) ? std::optional<double>(number) : std::nullopt;
    }
    return factor;
}

std::optional<bool> DesktopLook::gsettingsBool(const char *schemaId, const char *key)
{
    // The default source can be null when no schemas are installed at all.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source) {
        return std::nullopt;
    }
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) {
        return std::nullopt;
    }
    std::optional<bool> result;
    if (hasBoolKey(schema, key)) {
        // The default backend and the schema's own path; a result is only set when the key is
        // boolean.
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        result = g_settings_get_boolean(settings, key) != FALSE;
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return result;
}

bool DesktopLook::reduceMotionFrom(std::optional<bool> gnomeAnimations, std::optional<double> kdeFactor)
{
    // Only an exact 0.0 counts: a KDE factor of 0.1 slows animations but does not reduce them.
    // GNOME's true with KDE's 0 still gives true.
    return (gnomeAnimations && !*gnomeAnimations) || (kdeFactor && *kdeFactor == 0.0);
}

/// The desktop sources being followed: GNOME's settings object and KDE's file.
struct DesktopAppearance::Watch {
    // Non-null only when the schema has enable-animations as a boolean; handler is the connection
    // id used to disconnect.
    GSettings *gnome = nullptr;
    gulong handler = 0;
    QFileSystemWatcher files;

    ~Watch()
    {
        // Disconnected before the unref because the handler holds a raw pointer to the
        // DesktopAppearance.
        if (gnome) {
            g_signal_handler_disconnect(gnome, handler);
            g_object_unref(gnome);
        }
    }
};

DesktopAppearance &DesktopAppearance::shared()
{
    // Made once and parented to the application, which deletes it with itself.
    static DesktopAppearance *instance = new DesktopAppearance(QCoreApplication::instance());
    return *instance;
}

DesktopAppearance::DesktopAppearance(QObject *parent)
    : QObject(parent)
    , m_watch(std::make_unique<Watch>())
{
    // Read first so that colorScheme has an answer before the portal replies.
    m_palette = paletteScheme();
    if (QCoreApplication::instance()) {
        // The filter on the application sees ApplicationPaletteChange.
        QCoreApplication::instance()->installEventFilter(this);
    }

    if (GSettingsSchemaSource *source = g_settings_schema_source_get_default()) {
        if (GSettingsSchema *schema = g_settings_schema_source_lookup(source, gnomeInterface, TRUE)) {
            if (hasBoolKey(schema, enableAnimations)) {
                m_watch->gnome = g_settings_new_full(schema, nullptr, nullptr);
                // The swapped connection passes this as the callback's only argument; the unary
                // plus turns the captureless lambda into the plain function pointer that
                // G_CALLBACK needs.
                m_watch->handler = g_signal_connect_swapped(m_watch->gnome,
                    "changed::enable-animations",
                    G_CALLBACK(+[](DesktopAppearance *self) {
                        self->readMotion();
                    }),
                    this);
            }
            g_settings_schema_unref(schema);
        }
    }
    const auto kde = kdeglobalsPath();
    // Only a kdeglobals that exists now is watched.
    if (!kde.empty() && std::filesystem::exists(kde)) {
        m_watch->files.addPath(QString::fromStdString(kde.string()));
    }
    connect(&m_watch->files, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        // editors replace the file: follow the new one
        if (!m_watch->files.files().contains(path) && std::filesystem::exists(path.toStdString())) {
            m_watch->files.addPath(path);
        }
        readMotion();
    });
    readMotion();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Subscribed before the first Read, so a change arriving while Read is pending still
        // reaches setPortal.
        bus.connect(portalService,
            portalPath,
            portalSettings,
            QStringLiteral("SettingChanged"),
            this,
            settingChangedSlot);
        // a portal that starts (or restarts) after us, or missed the first call's timeout, is asked again
        auto *portal = new QDBusServiceWatcher(portalService, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(portal, &QDBusServiceWatcher::serviceRegistered, this, &DesktopAppearance::askPortal);
        askPortal();
    }
}

DesktopAppearance::~DesktopAppearance() = default;

ColorScheme DesktopAppearance::colorScheme() const
{
    // A forced scheme wins over portal and palette for as long as it is set; forcing none hands
    // the choice back to them.
    if (m_forced) {
        return *m_forced;
    }
    return m_portal.value_or(m_palette);
}

void DesktopAppearance::force(std::optional<ColorScheme> scheme, bool reduceMotion)
{
    m_forced = scheme;
    m_reduceMotion = reduceMotion;
    // Emitted unconditionally, even when nothing changed.
    Q_EMIT changed();
}

bool DesktopAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // The effective scheme is compared, so a palette change hidden by the portal or by a forced
    // scheme emits nothing.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        const ColorScheme before = colorScheme();
        m_palette = paletteScheme();
        if (colorScheme() != before) {
            Q_EMIT changed();
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::askPortal()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Times out after 2000 ms; a timeout is an error reply, so nothing is set until the service
    // registers again.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        // Deleted later because this runs inside the watcher's own signal.
        done->deleteLater();
        const QDBusPendingReply<QVariant> reply = *done;
        // no portal, or one without the key: the palette decides
        if (!reply.isError()) {
            setPortal(schemeOf(reply.value()));
        }
    });
}

void DesktopAppearance::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // SettingChanged carries namespace, key and value; other settings are ignored.
    if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup
        && arguments[1].toString() == colorSchemeKey) {
        setPortal(schemeOf(arguments[2]));
    }
}

void DesktopAppearance::setPortal(std::optional<ColorScheme> scheme)
{
    // changed is emitted only when the effective scheme differs, not whenever the portal's own
    // value does.
    const ColorScheme before = colorScheme();
    m_portal = scheme;
    if (colorScheme() != before) {
        Q_EMIT changed();
    }
}

void DesktopAppearance::readMotion()
{
    // read through the watched object: GSettings reports changes only of keys read since the handler was connected
    const std::optional<bool> gnome = m_watch->gnome
        ? std::optional<bool>(g_settings_get_boolean(m_watch->gnome, enableAnimations) != FALSE)
        : DesktopLook::gsettingsBool(gnomeInterface, enableAnimations);
    const bool reduce = DesktopLook::reduceMotionFrom(gnome, readKdeFactor());
    // Emitted only on a real change, so repeated file or GSettings notifications with the same
    // outcome stay silent.
    if (reduce != m_reduceMotion) {
        m_reduceMotion = reduce;
        Q_EMIT changed();
    }
}

} // namespace platform
