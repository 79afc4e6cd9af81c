#include "Brantle/Intents.h"

#include <algorithm>

#include "Brantle/AppDelegate.h"
#include "Brantle/BrantleModel.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/LinkKind.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Text.h"

namespace brantle
{

namespace
{

BrantleModel &readyModel()
{
    AppDelegate *delegate = AppDelegate::shared();
    if (delegate == nullptr) {
        throw BrantleIntentError::notReady();
    }
    return delegate->model();
}

void requireWebOrMail(const gantrix::Url &link)
{
    // http, https and mailto, written in any case
    const LinkKind kind = LinkKind::of(link);
    if (kind != LinkKind::web() && kind != LinkKind::mail()) {
        throw BrantleIntentError::notALink();
    }
}

Request shortcutRequest(const gantrix::Url &link)
{
    return Request{link, Source{Source::Shortcuts{}}, Keys{}};
}

} // namespace

std::vector<BrowserEntity> BrowserQuery::allChoices()
{
    const BrantleModel &model = readyModel();
    const BrowserPrefs &prefs = model.settings().browsers;
    std::vector<BrowserEntity> entities;
    for (const AppInfo &app : Browsers::ordered(Browsers::visible(model.apps(), prefs), prefs)) {
        entities.push_back(BrowserEntity{app.id, app.name});
    }
    return entities;
}

std::vector<BrowserEntity> BrowserQuery::entities(const std::vector<std::string> &ids)
{
    std::vector<BrowserEntity> found;
    for (BrowserEntity &entity : allChoices()) {
        if (std::find(ids.begin(), ids.end(), entity.id) != ids.end()) {
            found.push_back(std::move(entity));
        }
    }
    return found;
}

std::vector<BrowserEntity> BrowserQuery::suggestedEntities()
{
    return allChoices();
}

void OpenLinkIntent::perform() const
{
    requireWebOrMail(link);
    BrantleModel &model = readyModel();
    if (showPicker) {
        // before launch has finished there is no picker yet: saying so beats reporting a success that did nothing
        if (model.views() == nullptr) {
            throw BrantleIntentError::notReady();
        }
        model.views()->showPicker(PickerRequest{shortcutRequest(link), link, model.choices(link)});
        return;
    }
    model.handle(shortcutRequest(link), false, gantrix::uptimeSeconds());
}

void OpenInBrowserIntent::perform() const
{
    requireWebOrMail(link);
    BrantleModel &model = readyModel();
    const auto app = std::find_if(model.apps().begin(), model.apps().end(), [this](const AppInfo &info) {
        return info.id == browser;
    });
    if (app == model.apps().end()) {
        throw BrantleIntentError::noBrowser();
    }
    Target target{app->id, std::nullopt, privateWindow, false};
    if (profile && !profile->empty()) {
        const auto &lists = model.settings().browsers.profiles;
        const auto list = lists.find(app->id);
        const std::string folded = gantrix::Text::caseFolded(*profile);
        if (list != lists.end()) {
            for (const Profile &known : list->second) {
                if (gantrix::Text::caseFolded(known.name) == folded || known.id == *profile) {
                    target.profile = known.id;
                    break;
                }
            }
        }
        if (!target.profile) {
            throw BrantleIntentError::noProfile(app->name, *profile);
        }
    }
    model.choose(target, PickerRequest{shortcutRequest(link), link, model.choices(link)}, false);
}

std::string WhereWillItOpenIntent::perform() const
{
    const BrantleModel &model = readyModel();
    const auto answer = model.test(link.absoluteString(), Source{Source::Shortcuts{}}, Keys{});
    if (!answer) {
        throw BrantleIntentError::notALink();
    }
    return answer->second;
}

void PauseIntent::perform() const
{
    BrantleModel &model = readyModel();
    model.editSettings([pause = pause](BrantleSettings &settings) {
        settings.paused = pause;
    });
}

std::string NewRuleIntent::perform() const
{
    BrantleModel &model = readyModel();
    return model.newRule(site, fromApp, browser.id, profile);
}

} // namespace brantle
