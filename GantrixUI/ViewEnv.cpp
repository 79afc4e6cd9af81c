#include "GantrixUI/ViewEnv.h"

#include <vector>

#include <QApplication>
#include <QPointer>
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

// The desktop's scheme and motion setting reach every widget once they change.
void followDesktop()
{
    static const bool following = [] {
        auto &desktop = platform::DesktopAppearance::shared();
        QObject::connect(&desktop, &platform::DesktopAppearance::changed, &desktop, [] {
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
        });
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

} // namespace gantrix
