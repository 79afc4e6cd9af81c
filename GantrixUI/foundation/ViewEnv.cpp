// Stores ViewEnv settings on widgets, passes changes down the tree and reads desktop defaults.
#include "GantrixUI/foundation/ViewEnv.h"

#include <optional>
#include <vector>

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace gantrix
{

namespace
{

/// The values one widget sets for its subtree; absent ones come from further up.
class Overrides final : public QObject
{
public:
    explicit Overrides(QObject *parent)
        : QObject(parent)
    {
    }

    std::optional<Accent> accent;
    std::optional<bool> offscreen;
    std::optional<std::optional<bool>> reduceMotionOverride;
    std::optional<bool> showsShortcutRecording;
    std::shared_ptr<const MacCalls> macCalls;
    std::optional<bool> settingsGlass;
    std::optional<ColorScheme> colorScheme;
    std::optional<bool> reduceTransparency;
    std::optional<bool> labelsHidden;
};

Overrides *overridesOf(const QWidget *widget)
{
    // the holder has no meta-object of its own, so it is told apart by its C++ type
    for (QObject *child : widget->children()) {
        if (auto *found = dynamic_cast<Overrides *>(child)) {
            return found;
        }
    }
    return nullptr;
}

Overrides &overridesFor(QWidget *widget)
{
    Overrides *found = overridesOf(widget);
    return found ? *found : *new Overrides(widget);
}

void tellSubtree(QWidget *widget)
{
    QEvent event(ViewEnv::changeType());
    QCoreApplication::sendEvent(widget, &event);
    // a widget may delete some of its children when told, so each is held weakly until its turn
    std::vector<QPointer<QWidget>> children;
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        children.emplace_back(child);
    }
    for (const QPointer<QWidget> &child : children) {
        if (child) {
            QEvent childEvent(ViewEnv::changeType());
            QCoreApplication::sendEvent(child, &childEvent);
        }
    }
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(45, 45, 45);
    const QColor text(236, 236, 236);
    const QColor dimmed(128, 128, 128);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 58, 58));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 25));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(53, 132, 228));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(120, 174, 237));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    return palette;
}

// Qt's own pieces (scroll bars, menus, text fields) draw from the application palette, which a desktop that says
// dark only through its portal leaves light: the palette follows the scheme, and the desktop's own comes back
// once it agrees again.
void matchPalette(ColorScheme scheme)
{
    static std::optional<QPalette> desktops;
    const bool dark = scheme == ColorScheme::dark;
    if (isDark(QApplication::palette()) == dark) {
        return;
    }
    if (desktops && isDark(*desktops) == dark) {
        const QPalette own = *desktops;
        desktops.reset();
        QApplication::setPalette(own);
        return;
    }
    if (!desktops) {
        desktops = QApplication::palette();
    }
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
}

// The desktop's scheme and motion setting reach every widget once they change, and every window is drawn again
// at once: a widget that does not listen still shows the new colours behind and around it.
void followDesktop()
{
    static const bool following = [] {
        auto &desktop = platform::DesktopAppearance::shared();
        QObject::connect(&desktop, &platform::DesktopAppearance::changed, &desktop, [] {
            matchPalette(platform::DesktopAppearance::shared().colorScheme());
            std::vector<QPointer<QWidget>> widgets;
            for (QWidget *widget : QApplication::allWidgets()) {
                widgets.emplace_back(widget);
            }
            for (const QPointer<QWidget> &widget : widgets) {
                if (widget) {
                    QEvent event(ViewEnv::changeType());
                    QCoreApplication::sendEvent(widget, &event);
                }
            }
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible()) {
                    window->update();
                }
            }
        });
        // not from inside whatever asked first (a paint, a constructor): once the loop runs
        QMetaObject::invokeMethod(
            &desktop,
            [] {
                matchPalette(platform::DesktopAppearance::shared().colorScheme());
            },
            Qt::QueuedConnection);
        return true;
    }();
    (void)following;
}

const std::shared_ptr<const MacCalls> &liveCalls()
{
    // the live set lives for the process: the pointer never owns it
    static const std::shared_ptr<const MacCalls> live(&MacCalls::live(), [](const MacCalls *) {});
    return live;
}

// Stores one value and tells the subtree when what it reads changes.
template<typename T>
void store(QWidget *widget, std::optional<T> Overrides::*field, const T &value, T ViewEnv::*current)
{
    const T before = ViewEnv::of(widget).*current;
    (overridesFor(widget).*field) = value;
    if (!(before == value)) {
        tellSubtree(widget);
    }
}

} // namespace

ViewEnv ViewEnv::of(const QWidget *widget)
{
    followDesktop();
    const auto &desktop = platform::DesktopAppearance::shared();
    ViewEnv env;
    env.colorScheme = desktop.colorScheme();
    env.systemReduceMotion = desktop.reduceMotion();

    std::optional<Accent> accent;
    std::optional<bool> offscreen, shows, glass, transparency, labels;
    std::optional<std::optional<bool>> reduce;
    std::shared_ptr<const MacCalls> calls;
    std::optional<ColorScheme> scheme;
    // the nearest setting wins: fill each value from the first widget up the chain that has it
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        const Overrides *set = overridesOf(at);
        if (!set) {
            continue;
        }
        accent = accent ? accent : set->accent;
        offscreen = offscreen ? offscreen : set->offscreen;
        reduce = reduce ? reduce : set->reduceMotionOverride;
        shows = shows ? shows : set->showsShortcutRecording;
        calls = calls ? calls : set->macCalls;
        glass = glass ? glass : set->settingsGlass;
        scheme = scheme ? scheme : set->colorScheme;
        transparency = transparency ? transparency : set->reduceTransparency;
        labels = labels ? labels : set->labelsHidden;
    }
    if (accent) {
        env.accent = *accent;
    }
    env.offscreen = offscreen.value_or(false);
    env.reduceMotionOverride = reduce.value_or(std::nullopt);
    env.showsShortcutRecording = shows.value_or(false);
    env.macCalls = calls ? calls : liveCalls();
    env.settingsGlass = glass.value_or(false);
    env.colorScheme = scheme.value_or(env.colorScheme);
    env.reduceTransparency = transparency.value_or(false);
    env.labelsHidden = labels.value_or(false);
    return env;
}

void ViewEnv::setAccent(QWidget *widget, const Accent &accent)
{
    store(widget, &Overrides::accent, accent, &ViewEnv::accent);
}

void ViewEnv::setOffscreen(QWidget *widget, bool offscreen)
{
    store(widget, &Overrides::offscreen, offscreen, &ViewEnv::offscreen);
}

void ViewEnv::setReduceMotionOverride(QWidget *widget, std::optional<bool> reduce)
{
    store(widget, &Overrides::reduceMotionOverride, reduce, &ViewEnv::reduceMotionOverride);
}

void ViewEnv::setShowsShortcutRecording(QWidget *widget, bool shows)
{
    store(widget, &Overrides::showsShortcutRecording, shows, &ViewEnv::showsShortcutRecording);
}

void ViewEnv::setMacCalls(QWidget *widget, MacCalls calls)
{
    overridesFor(widget).macCalls = std::make_shared<const MacCalls>(std::move(calls));
    tellSubtree(widget);
}

void ViewEnv::setSettingsGlass(QWidget *widget, bool glass)
{
    store(widget, &Overrides::settingsGlass, glass, &ViewEnv::settingsGlass);
}

void ViewEnv::setColorScheme(QWidget *widget, ColorScheme scheme)
{
    store(widget, &Overrides::colorScheme, scheme, &ViewEnv::colorScheme);
}

void ViewEnv::setReduceTransparency(QWidget *widget, bool reduce)
{
    store(widget, &Overrides::reduceTransparency, reduce, &ViewEnv::reduceTransparency);
}

void ViewEnv::setLabelsHidden(QWidget *widget, bool hidden)
{
    store(widget, &Overrides::labelsHidden, hidden, &ViewEnv::labelsHidden);
}

QEvent::Type ViewEnv::changeType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void ViewEnv::matchApplicationPalette(ColorScheme scheme)
{
    matchPalette(scheme);
}

} // namespace gantrix
