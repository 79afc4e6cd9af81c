// The standard menus and commands, and ShortcutRouter's per-window routing of their keys.
#include "GantrixUI/controls/StandardMenus.h"

#include <cassert>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QThread>
#include <QWidget>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/FindField.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

/// Sends an editing command to the widget with the keyboard focus, as the focused control would run it.
void toFocus(const char *slot)
{
    // Runs `slot` on the focused widget through Qt's meta-object call by name; with no focused
    // widget nothing happens, and a widget without an invokable of that name makes the call fail
    // without running anything.
    if (QWidget *focus = QApplication::focusWidget()) {
        QMetaObject::invokeMethod(focus, slot);
    }
}

/// A user's close of `window`: through its gate when it is a glass window.
void performClose(QWidget *window)
{
    // No active window (null) means there is nothing to close.
    if (window == nullptr) {
        return;
    }
    // An EscapeWindow closes through its own `performClose`; any other widget gets a plain
    // `close()`.
    if (auto *glass = qobject_cast<EscapeWindow *>(window)) {
        glass->performClose();
    } else {
        window->close();
    }
}

// Adds its owner's handler to the router of each window the owner shows in, once per window.
class ShowRouting final : public QObject
{
public:
    // The filter is a child of `owner`, so it is deleted with it and the raw `m_owner` never
    // outlives the widget.
    ShowRouting(QWidget *owner, QKeySequence key, std::function<void()> action, std::function<bool()> takes)
        : QObject(owner)
        , m_owner(owner)
        , m_key(std::move(key))
        , m_action(std::move(action))
        , m_takes(std::move(takes))
    {
        owner->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each Show compares the owner's current top-level window with the one last registered.
        // Only a change (the first show, or a show after moving into another window) adds a
        // handler, so showing again in the same window never adds a second one.
        if (watched == m_owner && event->type() == QEvent::Show && m_window != m_owner->window()) {
            m_window = m_owner->window();
            ShortcutRouter::of(m_owner)->addLocal(m_owner, m_key, m_action, m_takes);
        }
        // Returning false lets the Show go on to the owner as usual.
        return false;
    }

private:
    QWidget *m_owner;
    QKeySequence m_key;
    std::function<void()> m_action;
    std::function<bool()> m_takes;
    // the window whose router holds the handler
    QPointer<QWidget> m_window;
};

// Prefers the active window, then the focused widget's window, else null.
QWidget *eventWindow()
{
    if (QWidget *active = QApplication::activeWindow()) {
        return active;
    }
    QWidget *focus = QApplication::focusWidget();
    return focus != nullptr ? focus->window() : nullptr;
}

} // namespace

// The router is a child of its window, so it lives and dies with that window.
ShortcutRouter::ShortcutRouter(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // `of` finds the router again by this object name.
    setObjectName(QStringLiteral("gantrix.shortcuts"));
}

// Looks only among the window's direct children; the first call for a window creates its router.
// `widget` must not be null.
ShortcutRouter *ShortcutRouter::of(QWidget *widget)
{
    QWidget *window = widget->window();
    if (auto *router =
            window->findChild<ShortcutRouter *>(QStringLiteral("gantrix.shortcuts"), Qt::FindDirectChildrenOnly)) {
        return router;
    }
    return new ShortcutRouter(window);
}

// Routes are keyed by the portable text of the sequence, so equal sequences share one entry and
// each key gets exactly one QShortcut per window.
void ShortcutRouter::ensureShortcut(const QKeySequence &key)
{
    const QString name = key.toString(QKeySequence::PortableText);
    if (m_routes.contains(name)) {
        return;
    }
    // The route exists before the shortcut is made; a later call for the same key returns above.
    m_routes[name] = Route{};
    auto *shortcut = new QShortcut(key, m_window);
    // WindowShortcut: the key fires while focus is anywhere inside this window, not only on one
    // widget.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, key] {
        dispatch(key);
    });
}

// Appends at the end; `dispatch` walks from the back, so with A then B added for Ctrl+F, B runs
// when it can and A only when B declines.
void ShortcutRouter::addLocal(QWidget *owner,
    const QKeySequence &key,
    std::function<void()> action,
    std::function<bool()> takes)
{
    ensureShortcut(key);
    m_routes[key.toString(QKeySequence::PortableText)].locals.push_back({owner, std::move(action), std::move(takes)});
}

void ShortcutRouter::addLocalOnShow(QWidget *owner,
    const QKeySequence &key,
    std::function<void()> action,
    std::function<bool()> takes)
{
    new ShowRouting(owner, key, std::move(action), std::move(takes));
}

// One menu action per key: a second call replaces the first.
void ShortcutRouter::setMenuAction(const QKeySequence &key, QAction *action)
{
    ensureShortcut(key);
    m_routes[key.toString(QKeySequence::PortableText)].menu = action;
}

bool ShortcutRouter::dispatch(const QKeySequence &key)
{
    const auto found = m_routes.find(key.toString(QKeySequence::PortableText));
    if (found == m_routes.end()) {
        return false;
    }
    Route &route = found->second;
    // Owners are QPointers, null once destroyed; pruning here is what makes a handler go with its
    // owner.
    std::erase_if(route.locals, [](const Local &local) {
        return local.owner == nullptr;
    });
    // Newest first; the first handler whose owner is visible and enabled and whose `takes` is
    // empty or true wins, and no other runs.
    for (auto local = route.locals.rbegin(); local != route.locals.rend(); ++local) {
        if (local->owner->isVisible() && local->owner->isEnabled() && (!local->takes || local->takes())) {
            // copied: the handler may change the routes
            const std::function<void()> action = local->action;
            action();
            return true;
        }
    }
    // The menu action comes last; a deleted action is null and a disabled one is skipped.
    if (route.menu != nullptr && route.menu->isEnabled()) {
        route.menu->trigger();
        return true;
    }
    return false;
}

namespace StandardMenus
{

namespace
{

/// Sends each key of `menu` that `window` hears to the menu's item through the window's router.
void route(QWidget *window, QMenuBar *menu)
{
    // findChildren searches recursively, so items parented to the bar's menus are found; items
    // without a shortcut are skipped.
    ShortcutRouter *router = ShortcutRouter::of(window);
    for (QAction *item : menu->findChildren<QAction *>()) {
        if (!item->shortcut().isEmpty()) {
            router->setMenuAction(item->shortcut(), item);
        }
    }
}

/// Routes the menus' keys in every glass window once, as it first shows.
class GlassWindowWatcher final : public QObject
{
public:
    // The watcher is a child of the menu bar, so it stops routing once the bar is deleted.
    explicit GlassWindowWatcher(QMenuBar *menu)
        : QObject(menu)
        , m_menu(menu)
    {
    }

    void adopt(QObject *object)
    {
        auto *window = qobject_cast<EscapeWindow *>(object);
        // Non-glass objects are ignored, and the set keeps each window from getting the routes
        // twice.
        if (window == nullptr || m_routed.contains(window)) {
            return;
        }
        m_routed.insert(window);
        // Forgetting a destroyed window lets a new object at the same address be routed again.
        connect(window, &QObject::destroyed, this, [this, window] {
            m_routed.remove(window);
        });
        route(window, m_menu);
    }

protected:
    // Installed on the application, this sees Show for every object; `adopt` picks out the glass
    // windows.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            adopt(watched);
        }
        return false;
    }

private:
    QMenuBar *m_menu;
    QSet<QObject *> m_routed;
};

} // namespace

QAction *menuItem(const QString &title, const QKeySequence &key, std::function<void()> action, QObject *parent)
{
    auto *item = new QAction(title, parent);
    item->setShortcut(key);
    // shown in the menu; the window's router is what reaches it by key, so Qt never sees the key twice
    item->setShortcutContext(Qt::WidgetShortcut);
    // The lambda owns the action and is connected with `item` as context, so it is dropped with
    // the item.
    QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] {
        // Menu actions must run on the GUI thread.
        assert(QThread::currentThread() == qApp->thread());
        action();
    });
    return item;
}

void postFind()
{
    // The active window may be null; it is passed on as it is.
    FindRequests::center().post(QApplication::activeWindow());
}

QMenuBar *
mainMenu(const QString &name, std::function<void()> quit, std::function<void()> settings, std::function<void()> help)
{
    // The bar has no parent; the caller owns it until `install` or a layout takes it.
    auto *bar = new QMenuBar;
    QMenu *app = bar->addMenu(name);
    app->addAction(menuItem(qs(Copy::Menus::settings()), QKeySequence(QStringLiteral("Ctrl+,")), settings, app));
    app->addSeparator();
    app->addAction(menuItem(
        qs(Copy::Menus::quit(name.toStdString())),
        QKeySequence(QStringLiteral("Ctrl+Q")),
        [quit = std::move(quit)] {
            // An empty `quit` makes Quit do nothing.
            if (quit) {
                quit();
            }
        },
        app));

    QMenu *edit = bar->addMenu(qs(Copy::Menus::edit()));
    // Captures `edit` by reference, used only while `mainMenu` runs; the slot names are string
    // literals, so their pointers stay valid inside the stored lambdas.
    const auto editing = [&](const std::string &title, const char *key, const char *slot) {
        edit->addAction(menuItem(
            qs(title),
            QKeySequence(QLatin1String(key)),
            [slot] {
                toFocus(slot);
            },
            edit));
    };
    editing(Copy::Menus::undo(), "Ctrl+Z", "undo");
    editing(Copy::Menus::redo(), "Ctrl+Shift+Z", "redo");
    edit->addSeparator();
    editing(Copy::Menus::cut(), "Ctrl+X", "cut");
    editing(Copy::Menus::copy(), "Ctrl+C", "copy");
    editing(Copy::Menus::paste(), "Ctrl+V", "paste");
    editing(Copy::Menus::selectAll(), "Ctrl+A", "selectAll");
    edit->addSeparator();
    edit->addAction(menuItem(qs(Copy::Menus::find()), QKeySequence(QStringLiteral("Ctrl+F")), postFind, edit));

    QMenu *window = bar->addMenu(qs(Copy::Menus::window()));
    window->addAction(menuItem(
        qs(Copy::Menus::minimize()),
        QKeySequence(QStringLiteral("Ctrl+M")),
        [] {
            if (QWidget *active = QApplication::activeWindow()) {
                active->showMinimized();
            }
        },
        window));
    window->addAction(menuItem(
        qs(Copy::Menus::close()),
        QKeySequence(QStringLiteral("Ctrl+W")),
        [] {
            performClose(QApplication::activeWindow());
        },
        window));

    // The Help menu exists only when a help action is given.
    if (help) {
        QMenu *helpMenu = bar->addMenu(qs(Copy::Menus::help()));
        helpMenu->addAction(menuItem(qs(Copy::Menus::helpFor(name.toStdString())),
            QKeySequence(QStringLiteral("Ctrl+?")),
            help,
            helpMenu));
    }
    return bar;
}

void install(QWidget *window, QMenuBar *menu, bool showBar)
{
    // Routing comes first, so the keys work whether the bar is shown or hidden.
    route(window, menu);
    // A window without a layout cannot show the bar and falls through to hiding it.
    if (showBar && window->layout() != nullptr) {
        window->layout()->setMenuBar(menu);
        return;
    }
    // the window keeps the menus alive; their keys still work through the router
    menu->setParent(window);
    menu->hide();
}

void installEverywhere(QMenuBar *menu)
{
    // lives with the menus: once they are gone, no window gets their keys any more
    auto *watcher = new GlassWindowWatcher(menu);
    // Watches Show events application-wide so windows made later are routed as they first show.
    qApp->installEventFilter(watcher);
    // Windows that exist now are routed at once; non-glass ones are ignored in `adopt`.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        watcher->adopt(window);
    }
}

} // namespace StandardMenus

std::vector<StandardCommands::Command> StandardCommands::commands() const
{
    return {
        {qs(Copy::Menus::settings()), QKeySequence(QStringLiteral("Ctrl+,")), settings},
        {qs(Copy::Menus::quit(name.toStdString())),
            QKeySequence(QStringLiteral("Ctrl+Q")),
            [self = *this] {
                self.quitAction();
            }},
        {qs(Copy::Menus::find()), QKeySequence(QStringLiteral("Ctrl+F")), findAction},
        {qs(Copy::Menus::close()), QKeySequence(QStringLiteral("Ctrl+W")), closeAction},
    };
}

void StandardCommands::quitAction() const
{
    if (quit) {
        quit();
    }
}

void StandardCommands::findAction()
{
    // Falls back to the focused widget's window when no window is active.
    FindRequests::center().post(eventWindow());
}

void StandardCommands::closeAction()
{
    performClose(eventWindow());
}

} // namespace gantrix
