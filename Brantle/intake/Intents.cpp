// The scripting actions the running application offers: open, where, pause, new rule and the rest.
#include "Brantle/intake/Intents.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QPointer>
#include <QTimer>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleList.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/Log.h"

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

// Why a save failed, in the file system's words where it has them.
std::string reasonOf(const std::exception &error)
{
    if (const auto *file = dynamic_cast<const std::filesystem::filesystem_error *>(&error)) {
        return file->code().message() + " (" + file->path1().string() + ")";
    }
    return error.what();
}

// Runs an action that changes the settings and writes them before the caller hears of it: a change that cannot be
// written is undone, logged, put before the user and reported as the action's failure.
template<class Change>
auto savedChange(BrantleModel &model, Change &&change) -> decltype(change())
{
    const BrantleSettings before = model.settings();
    auto saved = [&] {
        if (model.settings() == before) {
            return;
        }
        try {
            if (model.settingsFileLocked()) {
                throw std::filesystem::filesystem_error("the settings file cannot be read and is not written over",
                    model.store().url,
                    model.settingsFileError());
            }
            model.saveSettingsNow();
        } catch (const std::exception &error) {
            model.setSettings(before);
            const BrantleIntentError failed = BrantleIntentError::notSaved(reasonOf(error));
            model.log().error("{}", failed.what());
            if (AppDelegate *delegate = AppDelegate::shared(); delegate != nullptr && delegate->status() != nullptr) {
                delegate->status()->showNotice(failed.what());
            }
            throw failed;
        }
    };
    if constexpr (std::is_void_v<decltype(change())>) {
        change();
        saved();
    } else {
        auto result = change();
        saved();
        return result;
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

void OpenLinkIntent::perform(Done done, std::function<bool()> stillAsked) const
{
    requireWebOrMail(link);
    BrantleModel &model = readyModel();
    if (!showPicker) {
        model.road().handle(shortcutRequest(link), false, gantrix::uptimeSeconds());
        done(std::nullopt);
        return;
    }
    AppDelegate *delegate = AppDelegate::shared();
    const auto show = [link = link](BrantleModel &shown) {
        shown.views()->showPicker(PickerRequest{shortcutRequest(link), link, shown.choices().choices(link)});
    };
    if (delegate->launchEnded() && model.views() != nullptr) {
        show(model);
        done(std::nullopt);
        return;
    }
    // there is no picker before the start has ended: the action waits for it, as a link that came meanwhile does,
    // and says so when it does not end in time (reporting success would report a failure as success)
    auto waiting = std::make_shared<Done>(std::move(done));
    auto *patience = new QTimer(delegate);
    patience->setSingleShot(true);
    const auto answer = [waiting, patience = QPointer<QTimer>(patience)](
                            const std::optional<BrantleIntentError> &error) {
        const Done told = std::exchange(*waiting, nullptr);
        if (patience != nullptr) {
            patience->deleteLater();
        }
        if (told) {
            told(error);
        }
    };
    QObject::connect(patience, &QTimer::timeout, patience, [answer] {
        answer(BrantleIntentError::notReady());
    });
    patience->start(startPatience);
    delegate->afterLaunch([waiting, answer, show, stillAsked = std::move(stillAsked)](bool launched) {
        AppDelegate *now = AppDelegate::shared();
        if (*waiting == nullptr) {
            return;
        }
        if (!launched || now == nullptr || now->model().views() == nullptr) {
            answer(BrantleIntentError::notReady());
            return;
        }
        // the caller may have given up while it waited: then nothing shows
        if (stillAsked && !stillAsked()) {
            *waiting = nullptr;
            answer(std::nullopt);
            return;
        }
        show(now->model());
        answer(std::nullopt);
    });
}

std::string WhereWillItOpenIntent::perform() const
{
    const BrantleModel &model = readyModel();
    const Source source{Source::Shortcuts{}};
    // every kind has an answer (a phone number goes to its fallback or rule too), and text without a scheme is read
    // as the rule tester reads it; said with the names escaped, so the answer's own line break is the only one
    auto answer = model.choices().test(link.absoluteString(), source, Keys{}, model.choices().printableNames());
    if (!answer) {
        throw BrantleIntentError::notALink();
    }
    std::string said = std::move(answer->second);
    // a rule that would decide with keys this session cannot read is named on a line of its own
    if (const auto line = RuleList::cantFireLine(model, link.absoluteString(), source)) {
        said += "\n" + *line;
    }
    return said;
}

void PauseIntent::perform() const
{
    BrantleModel &model = readyModel();
    savedChange(model, [&] {
        model.editSettings([pause = pause](BrantleSettings &settings) {
            settings.paused = pause;
        });
    });
}

void OpenClipboardIntent::perform(std::function<void(const std::optional<BrantleIntentError> &)> done) const
{
    readyModel().road().openClipboard(token, [done = std::move(done)](const std::string &notOpened) {
        if (done) {
            done(notOpened.empty() ? std::nullopt : std::optional(BrantleIntentError::noClipboardLink(notOpened)));
        }
    });
}

std::string NewRuleIntent::perform() const
{
    BrantleModel &model = readyModel();
    return savedChange(model, [&] {
        return model.choices().newRule(site, fromApp, browser.id, profile);
    });
}

} // namespace brantle
