// DefaultRole: who handles web links, making the program the handler, and taking kinds over or back.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "BrantleCore/LinkKind.h"
#include "GantrixKit/Expected.h"
#include "GantrixKit/Permission.h"

namespace brantle
{

class AppCatalog;
class ModelState;
class PickerChoices;
struct DesktopServices;

/// What giving one kind of link back came to.
struct GiveBackResult {
    LinkKind kind;
    /// The application that opens the kind now, or none.
    std::optional<std::string> handler;
    /// Why the kind is still this application's; empty when it went back.
    std::string failure;

    bool operator==(const GiveBackResult &) const = default;
};

/// The default-browser role: reads who handles web links, makes the program the handler, takes other kinds of link
/// over and gives them back. Belongs to the model and publishes through it.
class DefaultRole final
{
public:
    /// The role publishing through `state` (the model, which owns it), naming applications through `catalog` and
    /// `choices`; nothing read yet.
    DefaultRole(ModelState &state,
        const AppCatalog &catalog,
        const PickerChoices &choices,
        const DesktopServices &desktop);
    DefaultRole(const DefaultRole &) = delete;
    DefaultRole &operator=(const DefaultRole &) = delete;

    /// Reads the http and https handlers, publishes a changed status, and reports a lost default-browser role.
    void refreshDefaultStatus();
    /// The identifier of the handler of a web scheme, or none.
    std::optional<std::string> handlerID(std::string_view scheme) const;
    /// The identifier of the handler of a kind, or none.
    std::optional<std::string> currentHandler(const LinkKind &kind) const;
    /// Makes the program the handler of http, then https; `failed` hears why when the program is not the default
    /// browser afterwards. Like every handler change here, it starts once the change asked before has finished.
    void makeDefault(std::function<void(const std::string &reason)> failed = {});
    /// Makes the program the handler of a kind other than web; a failure is logged.
    void takeOver(const LinkKind &kind);
    /// Gives a kind back to the application `giveBackName` names, and takes this application out of the user's own
    /// choices; with no such application nothing changes. `done` runs when finished or not possible; `lastGiveBack`
    /// then tells how it went.
    void giveBack(const LinkKind &kind, std::function<void()> done = {});
    /// Gives web links back to the previous browser.
    void giveBackWeb(std::function<void()> done = {});
    /// The name of the application a kind would go back to.
    std::string giveBackName(const LinkKind &kind) const;
    /// True when another application would take the kind back; without one, Stop Using leaves it to the system's
    /// own choice.
    bool hasGiveBackTarget(const LinkKind &kind) const { return giveBackTarget(kind).has_value(); }
    /// The name of the browser web links would go back to; empty when no other browser is installed.
    std::string previousBrowserName() const;
    /// The identifier when the application can be found, else none.
    std::optional<std::string> ifInstalled(const std::string &id) const;
    /// The kinds the program handles now: web first when held, then the others in list order.
    std::vector<LinkKind> kindsHeld() const;
    /// Gives every kind back and removes the login item; then `finished` hears each kind's result, or without one
    /// the application quits.
    void stopUsing(std::function<void(std::vector<GiveBackResult>)> finished = {});
    /// The result of the last give-back that finished.
    const std::optional<GiveBackResult> &lastGiveBack() const { return m_lastGiveBack; }

    /// Whether the program was the default browser at the last reading.
    const gantrix::GrantWatch &defaultWatch() const { return m_defaultWatch; }
    /// True while web links are being handed back.
    bool givingBack() const { return m_givingBack; }

private:
    // Runs `change` once the handler change before it has finished: the later steps of one change (its https half,
    // taking this application out of the user's choices) would otherwise undo a change asked for meanwhile. A change
    // ends with `changeDone`.
    void inTurn(std::function<void()> change);
    void changeDone();
    /// Adds why one scheme's change failed to the failure of the change running.
    void noteFailure(const std::string &failure);
    void makeDefaultNow(std::function<void(const std::string &reason)> failed);
    void takeOverNow(const LinkKind &kind);
    // `evenToNone`: without another application to take the kind, this one still leaves its choices (Stop Using).
    void giveBackInTurn(const LinkKind &kind, bool evenToNone, std::function<void()> done);
    void giveBackNow(const LinkKind &kind, bool evenToNone, std::function<void()> done);
    // Makes the application of a desktop file the handler of each scheme in turn; then `done`.
    void setHandlers(const std::string &app, std::vector<std::string> schemes, std::function<void()> done = {});
    static void handlerSet(QPointer<const QObject> model,
        DefaultRole *role,
        const gantrix::Expected<void> &changed,
        const std::string &scheme,
        const std::string &app,
        std::vector<std::string> schemes,
        std::function<void()> done);
    void giveBackEach(std::vector<LinkKind> kinds,
        std::vector<GiveBackResult> results,
        std::function<void(std::vector<GiveBackResult>)> finished);
    void forgetSelf(std::vector<std::string> schemes, std::function<void()> done);
    void giveBackDone(const LinkKind &kind, std::vector<std::string> schemes, bool retried, std::function<void()> done);
    /// The application a kind goes back to, as the window names it: for web the previous browser while installed,
    /// else as for every other kind the previous handler while it still opens the kind, else the first other
    /// application in display order that does; none when no other does.
    std::optional<std::string> giveBackTarget(const LinkKind &kind) const;
    /// The application that links of `kind` go to instead of this one: `previous` while it opens them, else the
    /// first other application that does; none when no other does.
    std::optional<std::string> otherHandler(const LinkKind &kind,
        const std::optional<std::string> &previous = std::nullopt) const;
    std::optional<std::string> webGiveBackTarget() const;
    gantrix::Expected<std::string> ownDesktopFile() const;
    gantrix::Expected<std::string> installUserEntry() const;

    ModelState &m_model;
    const AppCatalog &m_catalog;
    const PickerChoices &m_choices;
    const DesktopServices &m_desktop;
    gantrix::GrantWatch m_defaultWatch;
    bool m_givingBack = false;
    bool m_changing = false;
    std::deque<std::function<void()>> m_waiting;
    // why the last handler change failed, each scheme's reason once, for the caller who asked
    std::string m_lastFailure;
    std::optional<GiveBackResult> m_lastGiveBack;
};

} // namespace brantle
