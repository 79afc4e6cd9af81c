// DesktopLook and DesktopAppearance: light or dark, whether motion is to be reduced, and the rounded face.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>
#include <QStringList>

class QDBusMessage;
// only the generated meta-object code needs the whole type of the portal slot's argument
Q_MOC_INCLUDE(<QDBusMessage>)

namespace platform
{

/// The appearance views draw in.
enum class ColorScheme {
    light,
    dark,
};

/// How the desktop wants the application to look: light or dark, whether motion is to be reduced, and the face the
/// rounded design is drawn in.
namespace DesktopLook
{

/// The scheme of the desktop portal's `color-scheme` value: 1 dark, 2 light; none for 0 (no preference) and
/// anything else.
std::optional<ColorScheme> schemeFromPortal(std::uint32_t value);

/// Dark when the palette's window colour is darker than mid-grey (HSL lightness below 128), else light.
ColorScheme schemeFromWindowLightness(int lightness);

/// KDE's `AnimationDurationFactor` of the `[KDE]` group of a kdeglobals text; none when absent or unreadable.
std::optional<double> kdeAnimationFactor(std::string_view kdeglobals);

/// A boolean key of an installed GSettings schema; none when the schema or the key is not installed (looked up
/// first: opening a missing schema would end the process) or the key is not boolean.
std::optional<bool> gsettingsBool(const char *schemaId, const char *key);

/// True when either desktop asks for less motion: GNOME's `enable-animations` off, or KDE's animation factor 0.
bool reduceMotionFrom(std::optional<bool> gnomeAnimations, std::optional<double> kdeFactor);

/// The face with rounded letterforms the rounded design is drawn in: the first of the known rounded families that
/// `installed` holds; empty when it holds none (the UI font is used then).
QString roundedFamily(const QStringList &installed);
/// The same among the families installed when first asked (a Gui application must exist).
const QString &roundedFamily();

} // namespace DesktopLook

/// The process's one reading of the desktop's look, kept current: the portal's colour scheme (asked without
/// blocking and followed through its change signal), else the application palette; reduce motion from GNOME's and
/// KDE's settings. Main thread only.
class DesktopAppearance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopAppearance)

public:
    /// The shared reader, made on first use (a Gui application must exist).
    static DesktopAppearance &shared();
    ~DesktopAppearance() override;

    /// The scheme the portal asks for, else the palette's.
    ColorScheme colorScheme() const;
    /// The portal's answer; none before it answers, without a portal or with no preference.
    std::optional<ColorScheme> portalScheme() const { return m_portal; }
    /// True when the desktop asks for reduced motion.
    bool reduceMotion() const { return m_reduceMotion; }

    /// Sets the readings directly (tests and the gallery); a later desktop change overrides them again.
    void force(std::optional<ColorScheme> scheme, bool reduceMotion);

Q_SIGNALS:
    /// The scheme or the reduce-motion reading changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    explicit DesktopAppearance(QObject *parent = nullptr);
    void askPortal();
    void setPortal(std::optional<ColorScheme> scheme);
    void readMotion();

    struct Watch;
    std::unique_ptr<Watch> m_watch;
    std::optional<ColorScheme> m_portal;
    std::optional<ColorScheme> m_forced;
    ColorScheme m_palette = ColorScheme::light;
    bool m_reduceMotion = false;
};

} // namespace platform
