// The default-browser role: who handles web links, taking kinds of link over and giving them back.
#include "Brantle/model/DefaultRole.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/ModelState.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/model/PickerChoices.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsDesktop.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Bundle.h"
#include "Platform/AppRegistry.h"
#include "Platform/UserDesktopEntry.h"

// Brantle/Resources/com.gantrix.Brantle.desktop, compiled in.
extern const char *const brantleDesktopEntry;

namespace brantle
{

namespace
{

std::optional<std::string> storedHandler(const BrantleSettings &settings, const std::string &kind)
{
    const auto found = settings.previousHandlers.find(kind);
    return found == settings.previousHandlers.end() ? std::nullopt : std::optional(found->second);
}

// The schemes a kind stands for: web links are http and https.
std::vector<std::string> schemesOf(const LinkKind &kind)
{
    if (kind == LinkKind::web()) {
        return {"http", "https"};
    }
    if (const auto scheme = kind.scheme()) {
        return {*scheme};
    }
    return {};
}

} // namespace

DefaultRole::DefaultRole(ModelState &state,
    const AppCatalog &catalog,
    const PickerChoices &choices,
    const DesktopServices &desktop)
    : m_model(state)
    , m_catalog(catalog)
    , m_choices(choices)
    , m_desktop(desktop)
{
}

std::optional<std::string> DefaultRole::handlerID(std::string_view scheme) const
{
    const auto app = m_desktop.registry.defaultForScheme(scheme);
    if (!app || app->id.empty()) {
        return std::nullopt;
    }
    return app->id;
}

std::optional<std::string> DefaultRole::currentHandler(const LinkKind &kind) const
{
    if (!kind.probeLink()) {
        return std::nullopt;
    }
    return handlerID(*kind.scheme());
}

void DefaultRole::refreshDefaultStatus()
{
    std::optional<std::string> http = handlerID("http");
    std::optional<std::string> https = handlerID("https");
    if (m_model.debug().pretendDefault) {
        // pretending another browser holds web links names the one they would go back to, when there is one
        const std::optional<std::string> pretended =
            *m_model.debug().pretendDefault ? std::optional(m_model.selfID()) : webGiveBackTarget();
        http = pretended;
        https = pretended;
    }
    DefaultStatus now{http, https, m_model.selfID()};
    // observers hear of the status only when it changed
    if (!(now == m_model.status())) {
        m_model.setStatus(now);
    }
    const bool isDefault = now.isBrantle();
    if (const auto change = m_defaultWatch.observe(isDefault); change == gantrix::GrantWatch::Change::lost) {
        if (m_model.settings().noticeLostDefault && !m_givingBack && m_model.views() != nullptr) {
            m_model.views()->lostDefault();
        }
    }
}

void DefaultRole::inTurn(std::function<void()> change)
{
    m_waiting.push_back(std::move(change));
    if (!m_changing) {
        changeDone();
    }
}

void DefaultRole::changeDone()
{
    m_changing = !m_waiting.empty();
    if (m_changing) {
        const std::function<void()> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
    }
}

void DefaultRole::makeDefault(std::function<void(const std::string &reason)> failed)
{
    inTurn([this, failed = std::move(failed)]() mutable {
        makeDefaultNow(std::move(failed));
    });
}

void DefaultRole::makeDefaultNow(std::function<void(const std::string &reason)> failed)
{
    if (const auto other = m_model.status().other()) {
        m_model.editSettings([&other](BrantleSettings &settings) {
            settings.previousHandlers["web"] = *other;
        });
    }
    const gantrix::Expected<std::string> own = ownDesktopFile();
    if (!own) {
        m_model.log().error("default for http: {}", own.describe());
        refreshDefaultStatus();
        if (failed) {
            failed(own.describe());
        }
        changeDone();
        return;
    }
    const std::string app = *own;
    m_lastFailure.clear();
    QPointer<const QObject> model(&m_model.lifetime());
    // http first; https is asked only once the system has answered for http
    setHandlers(app, {"http", "https"}, [model, role = this, failed = std::move(failed)] {
        if (!model) {
            return;
        }
        if (failed && !role->m_model.status().isBrantle()) {
            failed(role->m_lastFailure.empty() ? Words::defaultKeptOther() : role->m_lastFailure);
        }
        // the window that heard of a failure may have closed the model's last user
        if (model) {
            role->changeDone();
        }
    });
}

void DefaultRole::noteFailure(const std::string &failure)
{
    // each scheme of a kind may be held for a reason of its own (http and https each pinned): all of them are told
    if (m_lastFailure.find(failure) == std::string::npos) {
        m_lastFailure += (m_lastFailure.empty() ? "" : "; ") + failure;
    }
}

void DefaultRole::setHandlers(const std::string &app, std::vector<std::string> schemes, std::function<void()> done)
{
    if (schemes.empty()) {
        refreshDefaultStatus();
        if (done) {
            done();
        }
        return;
    }
    const std::string scheme = schemes.front();
    QPointer<const QObject> model(&m_model.lifetime());
    m_desktop.setHandler(app,
        scheme,
        [model, role = this, scheme, app, schemes = std::move(schemes), done = std::move(done)](
            const gantrix::Expected<void> &changed) {
            if (model && !changed) {
                role->noteFailure(changed.describe());
            }
            handlerSet(model, role, changed, scheme, app, schemes, done);
        });
}

void DefaultRole::handlerSet(QPointer<const QObject> model,
    DefaultRole *role,
    const gantrix::Expected<void> &changed,
    const std::string &scheme,
    const std::string &app,
    std::vector<std::string> schemes,
    std::function<void()> done)
{
    if (!changed) {
        const gantrix::Error &error = changed.error();
        const gantrix::Log log = model
            ? role->m_model.log()
            : gantrix::Log(gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier)),
                "links");
        // a refusing launch is a mistake worth seeing; a user who kept the current handler is not
        if (error.is(gantrix::ErrorKind::refused)) {
            log.error("default for {}: {}", scheme, error.describe());
        } else {
            log.info("default for {}: {}", scheme, error.describe());
        }
    }
    if (!model) {
        return;
    }
    role->refreshDefaultStatus();
    if (!model) {
        return;
    }
    if (!schemes.empty()) {
        schemes.erase(schemes.begin());
    }
    role->setHandlers(app, std::move(schemes), std::move(done));
}

void DefaultRole::takeOver(const LinkKind &kind)
{
    if (!kind.scheme()) {
        return;
    }
    inTurn([this, kind] {
        takeOverNow(kind);
    });
}

void DefaultRole::takeOverNow(const LinkKind &kind)
{
    if (const auto current = currentHandler(kind); current && !Router::isSelf(*current, m_model.selfID())) {
        m_model.editSettings([&kind, &current](BrantleSettings &settings) {
            settings.previousHandlers[kind.rawValue] = *current;
        });
    }
    const gantrix::Expected<std::string> own = ownDesktopFile();
    if (!own) {
        // a build that is neither installed nor beside its forwarder has no entry to name
        m_model.log().error("{} links: {}", kind.rawValue, own.describe());
        changeDone();
        return;
    }
    const std::string app = *own;
    QPointer<const QObject> model(&m_model.lifetime());
    setHandlers(app, {*kind.scheme()}, [model, role = this] {
        if (model) {
            role->changeDone();
        }
    });
    m_model.sendChangeNotice();
}

void DefaultRole::giveBack(const LinkKind &kind, std::function<void()> done)
{
    giveBackInTurn(kind, false, std::move(done));
}

void DefaultRole::giveBackInTurn(const LinkKind &kind, bool evenToNone, std::function<void()> done)
{
    inTurn([this, kind, evenToNone, done = std::move(done)]() mutable {
        giveBackNow(kind, evenToNone, std::move(done));
    });
}

void DefaultRole::giveBackNow(const LinkKind &kind, bool evenToNone, std::function<void()> done)
{
    std::vector<std::string> schemes = schemesOf(kind);
    m_lastGiveBack.reset();
    // the application the window named is the one that gets the links
    const auto target = giveBackTarget(kind);
    const auto targetApp = target ? m_catalog.appURL(*target) : std::nullopt;
    // with no application to take the kind, it stays this one's: only Stop Using leaves it to the desktop
    if (schemes.empty() || (!targetApp && !evenToNone)) {
        QPointer<const QObject> model(&m_model.lifetime());
        if (done) {
            done();
        }
        if (model) {
            changeDone();
        }
        return;
    }
    m_lastFailure.clear();
    if (kind == LinkKind::web()) {
        m_givingBack = true;
    }
    QPointer<const QObject> model(&m_model.lifetime());
    // this application leaves the user's choices in every case: no added association is left to fall back on
    auto forget = [model, role = this, kind, schemes, done = std::move(done)]() mutable {
        if (!model) {
            return;
        }
        role->forgetSelf(schemes, [model, role, kind, schemes, done = std::move(done)]() mutable {
            if (model) {
                role->giveBackDone(kind, std::move(schemes), false, std::move(done));
            }
        });
    };
    if (targetApp) {
        setHandlers(*targetApp, schemes, std::move(forget));
    } else {
        forget();
    }
    m_model.sendChangeNotice();
}

void DefaultRole::giveBackWeb(std::function<void()> done)
{
    giveBack(LinkKind::web(), std::move(done));
}

void DefaultRole::forgetSelf(std::vector<std::string> schemes, std::function<void()> done)
{
    if (schemes.empty() || !m_desktop.forgetHandler) {
        if (done) {
            done();
        }
        return;
    }
    const std::string scheme = schemes.front();
    schemes.erase(schemes.begin());
    std::string own;
    const platform::AppRegistry &registry = m_desktop.registry;
    if (const auto current = registry.defaultForScheme(scheme);
        current && Router::isSelf(current->id, m_model.selfID())) {
        own = current->path;
    } else if (const auto self = registry.appById(m_model.selfID())) {
        own = self->path;
    }
    if (own.empty()) {
        forgetSelf(std::move(schemes), std::move(done));
        return;
    }
    QPointer<const QObject> model(&m_model.lifetime());
    m_desktop.forgetHandler(own,
        scheme,
        [model, role = this, scheme, schemes = std::move(schemes), done = std::move(done)](
            const gantrix::Expected<void> &forgotten) mutable {
            if (!model) {
                forgotten.ignore();
                return;
            }
            if (!forgotten) {
                role->noteFailure(forgotten.describe());
                role->m_model.log().info("giving {} back: {}", scheme, forgotten.describe());
            }
            role->forgetSelf(std::move(schemes), std::move(done));
        });
}

void DefaultRole::giveBackDone(const LinkKind &kind,
    std::vector<std::string> schemes,
    bool retried,
    std::function<void()> done)
{
    refreshDefaultStatus();
    const auto heldNow = [this, &schemes] {
        for (const std::string &scheme : schemes) {
            if (const auto id = handlerID(scheme); id && Router::isSelf(*id, m_model.selfID())) {
                return true;
            }
        }
        return false;
    };
    if (!retried && heldNow()) {
        // the desktop itself still chooses this application (an entry of its own claims the kind): the first other
        // application that opens it gets it
        const auto other = otherHandler(kind);
        if (const auto app = other ? m_catalog.appURL(*other) : std::nullopt) {
            QPointer<const QObject> model(&m_model.lifetime());
            setHandlers(*app, schemes, [model, role = this, kind, schemes, done = std::move(done)]() mutable {
                if (model) {
                    role->giveBackDone(kind, std::move(schemes), true, std::move(done));
                }
            });
            return;
        }
    }
    GiveBackResult result{kind, handlerID(schemes.back()), {}};
    if (heldNow()) {
        result.failure = m_lastFailure.empty() ? Words::defaultNoOtherApp() : m_lastFailure;
        m_model.log().error("{} links stay with this app: {}", kind.rawValue, result.failure);
    } else {
        m_model.log().info("{} links went back to {}", kind.rawValue, result.handler.value_or("the desktop's choice"));
    }
    m_lastGiveBack = result;
    if (kind == LinkKind::web()) {
        m_givingBack = false;
    }
    m_model.sendChangeNotice();
    // the one who asked reads how it went before a change asked meanwhile starts
    QPointer<const QObject> model(&m_model.lifetime());
    if (done) {
        done();
    }
    if (model) {
        changeDone();
    }
}

std::optional<std::string> DefaultRole::giveBackTarget(const LinkKind &kind) const
{
    if (kind == LinkKind::web()) {
        return webGiveBackTarget();
    }
    // the previous handler only while it still opens the kind, else the first other application that does
    return otherHandler(kind, storedHandler(m_model.settings(), kind.rawValue));
}

std::optional<std::string> DefaultRole::otherHandler(const LinkKind &kind,
    const std::optional<std::string> &previous) const
{
    const auto probe = kind == LinkKind::web() ? gantrix::Url::parse("http://example.com") : kind.probeLink();
    if (!probe) {
        return std::nullopt;
    }
    std::vector<std::string> candidates;
    for (const AppInfo &app : m_catalog.appsOpening(*probe)) {
        candidates.push_back(app.id);
    }
    return SafetyNet::pick(kind, previous, candidates, m_model.selfID());
}

std::string DefaultRole::giveBackName(const LinkKind &kind) const
{
    if (kind == LinkKind::web()) {
        if (std::string name = previousBrowserName(); !name.empty()) {
            return name;
        }
    } else if (const auto pick = giveBackTarget(kind)) {
        return m_choices.names().app(*pick);
    }
    return Words::theUsualApp();
}

std::string DefaultRole::previousBrowserName() const
{
    const auto target = webGiveBackTarget();
    return target ? m_catalog.appName(*target) : std::string();
}

std::optional<std::string> DefaultRole::ifInstalled(const std::string &id) const
{
    return m_catalog.appURL(id) ? std::optional(id) : std::nullopt;
}

std::vector<LinkKind> DefaultRole::kindsHeld() const
{
    std::vector<LinkKind> held;
    const auto isOwn = [this](const std::optional<std::string> &id) {
        return id && Router::isSelf(*id, m_model.selfID());
    };
    // either web scheme is enough: wider than being the default browser
    if (isOwn(m_model.status().http) || isOwn(m_model.status().https)) {
        held.push_back(LinkKind::web());
    }
    for (const LinkKind &kind : AppCatalog::kindList()) {
        if (kind != LinkKind::web() && isOwn(currentHandler(kind))) {
            held.push_back(kind);
        }
    }
    return held;
}

void DefaultRole::stopUsing(std::function<void(std::vector<GiveBackResult>)> finished)
{
    std::vector<LinkKind> kinds = kindsHeld();
    // web goes back last, after every other kind
    std::stable_partition(kinds.begin(), kinds.end(), [](const LinkKind &kind) {
        return kind != LinkKind::web();
    });
    giveBackEach(std::move(kinds), {}, std::move(finished));
}

// ---- private helpers ----

void DefaultRole::giveBackEach(std::vector<LinkKind> kinds,
    std::vector<GiveBackResult> results,
    std::function<void(std::vector<GiveBackResult>)> finished)
{
    if (kinds.empty()) {
        // without the seam, or on failure, the login item stays as the system has it
        if (m_desktop.mac.setLogin) {
            m_desktop.mac.setLogin(false).ignore();
        }
        if (finished) {
            finished(std::move(results));
        } else {
            m_desktop.mac.quit();
        }
        return;
    }
    const LinkKind kind = kinds.front();
    kinds.erase(kinds.begin());
    QPointer<const QObject> model(&m_model.lifetime());
    // Stop Using gives every kind back: one that no other application opens is left to the desktop's own choice
    giveBackInTurn(kind,
        true,
        [model,
            role = this,
            kind,
            kinds = std::move(kinds),
            results = std::move(results),
            finished = std::move(finished)]() mutable {
            if (!model) {
                return;
            }
            if (role->m_lastGiveBack && role->m_lastGiveBack->kind == kind) {
                results.push_back(*role->m_lastGiveBack);
            }
            role->giveBackEach(std::move(kinds), std::move(results), std::move(finished));
        });
}

std::optional<std::string> DefaultRole::webGiveBackTarget() const
{
    if (const auto previous = storedHandler(m_model.settings(), "web")) {
        if (auto found = ifInstalled(*previous)) {
            return *found;
        }
    }
    // no such browser here: web links go back like every other kind, to the first other browser
    if (auto pick = otherHandler(LinkKind::web())) {
        return pick;
    }
    // the desktop's own web handler or any installed browser; none when this is the only one
    if (const auto net = m_catalog.safetyNets().find(LinkKind::web().rawValue); net != m_catalog.safetyNets().end()) {
        return net->second;
    }
    return std::nullopt;
}

gantrix::Expected<std::string> DefaultRole::ownDesktopFile() const
{
    if (const auto own = m_desktop.registry.appById(m_model.selfID()); own && !own->path.empty()) {
        return own->path;
    }
    return installUserEntry();
}

gantrix::Expected<std::string> DefaultRole::installUserEntry() const
{
    // never installed (run from the build tree): the user's own entry names the forwarder beside this program
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path forwarder = self.parent_path() / "brantle";
    if (error || !std::filesystem::is_regular_file(forwarder, error)) {
        return gantrix::Error{gantrix::ErrorKind::missing,
            Words::defaultNotInstalled(m_model.context().product().name, self.string())};
    }
    const std::string entry = platform::UserDesktopEntry::pointedAt(brantleDesktopEntry, "brantle", forwarder.string());
    if (const auto &install = m_desktop.installEntry) {
        return install(m_model.selfID(), entry);
    }
    return platform::UserDesktopEntry::install(m_model.selfID(), entry);
}

} // namespace brantle
