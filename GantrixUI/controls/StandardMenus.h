// The application's standard menus and commands, and ShortcutRouter for per-window key routing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace gantrix
{

/// One key per window reaches one Qt shortcut: the window's own handlers (hidden shortcut buttons of the kit's
/// pieces) get the key first, the menu's action after them. So a piece and the menus that share a key never make
/// Qt's shortcuts ambiguous. Text fields keep their own editing keys (they claim them before any shortcut).
class ShortcutRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRouter)
public:
    /// The router of `widget`'s window, made on first use.
    static ShortcutRouter *of(QWidget *widget);

    /// A handler of `owner` for `key`: it takes the key while `owner` is visible and enabled and `takes` (when
    /// given) says yes. The latest added goes first; it goes when `owner` goes.
    void
    addLocal(QWidget *owner, const QKeySequence &key, std::function<void()> action, std::function<bool()> takes = {});
    /// As `addLocal`, in the router of each window `owner` shows in: added when it first shows there. Like every
    /// handler it runs only while `owner` lives, so it may use `owner` directly.
    static void addLocalOnShow(QWidget *owner,
        const QKeySequence &key,
        std::function<void()> action,
        std::function<bool()> takes = {});
    /// The menu's action for `key`, run when no window handler takes it.
    void setMenuAction(const QKeySequence &key, QAction *action);
    /// Runs what `key` means in this window now; false when nothing took it.
    bool dispatch(const QKeySequence &key);

private:
    explicit ShortcutRouter(QWidget *window);
    void ensureShortcut(const QKeySequence &key);

    struct Local {
        QPointer<QWidget> owner;
        std::function<void()> action;
        std::function<bool()> takes;
    };
    struct Route {
        std::vector<Local> locals;
        QPointer<QAction> menu;
    };
    QWidget *m_window;
    std::map<QString, Route> m_routes;
};

/// The application's standard menus: the application menu (Settings…, Quit), Edit, Window and, with a help action,
/// Help; with Ctrl where the keys of other desktops take Command.
namespace StandardMenus
{
/// The name of the find request (posted through `FindRequests`, where every find field listens).
inline constexpr const char *findName = "gantrix.find";

/// A menu item titled `title` with `key` that runs `action`; the item keeps the action alive.
QAction *menuItem(const QString &title, const QKeySequence &key, std::function<void()> action, QObject *parent);
/// A new menu bar with the standard menus for the application `name`; its Quit runs `quit` (the owner's system
/// calls' `quit`).
QMenuBar *mainMenu(const QString &name,
    std::function<void()> quit,
    std::function<void()> settings,
    std::function<void()> help = {});
/// Posts a find request for the active window (none when no window is active).
void postFind();
/// Gives `window` the menus' keys through its shortcut router; with `showBar` the menu bar sits at its top.
void install(QWidget *window, QMenuBar *menu, bool showBar);
/// Gives every glass window of the application the menus' keys, those on screen now and each one as it first
/// shows, for as long as `menu` lives; `menu` stays with its owner and is never shown.
void installEverywhere(QMenuBar *menu);
} // namespace StandardMenus

/// The same command set as a list, for hosts that build their own menus: Settings…, Quit <name>, Find, Close.
struct StandardCommands {
    QString name;
    std::function<void()> settings;
    /// The owner's way to quit (its system calls' `quit`).
    std::function<void()> quit{};

    struct Command {
        QString title;
        QKeySequence key;
        std::function<void()> action;
    };
    /// The four commands in order.
    std::vector<Command> commands() const;
    /// Quits through `quit`; nothing when unset.
    void quitAction() const;
    /// A find request for the active window, else the window with the keyboard focus.
    static void findAction();
    /// A user's close of the active window, else of the window with the keyboard focus; nothing without one.
    static void closeAction();
};

} // namespace gantrix
