// The fallback choice of one kind of link: the picker or one application.
#include "Brantle/model/FallbackChoice.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/settings/SettingsCard.h"

namespace brantle
{

namespace FallbackChoice
{

// Looks the kind up by its raw value and gives a default-constructed Fallback when the settings
// hold no record for it, so callers never need to check for absence.
Fallback current(const BrantleSettings &settings, const LinkKind &kind)
{
    const auto found = settings.fallbacks.find(kind.rawValue);
    return found == settings.fallbacks.end() ? Fallback{} : found->second;
}

// Keeps the order of `apps`, one choice each, whose target carries only the application's id with
// no profile, no private window and the last flag false; the application's name fills both text
// fields of the choice.
std::vector<Browsers::Choice> appChoices(const std::vector<AppInfo> &apps)
{
    std::vector<Browsers::Choice> result;
    for (const AppInfo &app : apps) {
        result.push_back(Browsers::Choice{Target{app.id, std::nullopt, false, false}, app.name, app.name});
    }
    return result;
}

// Web links get the browser list filtered to the visible ones under the user's browser
// preferences; any other kind asks the catalog which applications open a sample link of it, and
// offers nothing when no such link can be built.
std::vector<Browsers::Choice> choices(const BrantleModel &model, const LinkKind &kind)
{
    if (kind == LinkKind::web()) {
        const BrowserPrefs &prefs = model.settings().browsers;
        return Browsers::choices(Browsers::visible(model.apps(), prefs), prefs);
    }
    // a kind without a scheme asks about a scheme nothing opens
    const auto probe = kind.scheme() ? kind.probeLink() : gantrix::Url::parse("x:x");
    return probe ? appChoices(model.catalog().appsOpening(*probe)) : std::vector<Browsers::Choice>{};
}

// Matches on the whole Target, not just the application: a stored target with a profile that no
// choice carries does not match the same application's plain choice, so its text comes from
// `appName(target->app)` instead.
std::string targetLabel(const std::optional<Target> &target,
    const std::vector<Browsers::Choice> &choices,
    const std::string &notSet,
    const std::function<std::string(const std::string &)> &appName)
{
    if (!target) {
        return notSet;
    }
    const auto found = std::find_if(choices.begin(), choices.end(), [&target](const Browsers::Choice &choice) {
        return choice.target == *target;
    });
    return found != choices.end() ? found->label() : appName(target->app);
}

// The safety net is looked up by the kind's raw value, so a web kind without an entry falls
// through to the generic wording below.
std::string notSetLabel(const BrantleModel &model, const LinkKind &kind)
{
    // web links with nothing set go to the browser the router falls back to: name it rather than a browser this
    // desktop never has
    if (kind == LinkKind::web()) {
        if (const auto net = model.catalog().safetyNets().find(kind.rawValue);
            net != model.catalog().safetyNets().end()) {
            return Words::safetyNetName(model.catalog().appName(net->second));
        }
    }
    return Words::safetyNetName(Words::theUsualApp());
}

std::string chipLabel(bool showPicker, bool isWeb)
{
    if (showPicker) {
        return Words::showThePicker();
    }
    return isWeb ? Words::openInFallback() : Words::openInOneApp();
}

// Works on a copy of the settings and returns it; the stored application survives every switch.
// Example: choosing one application with nothing stored and choices [A, B] stores A's target;
// choosing the picker again later keeps A.
BrantleSettings withShowPicker(BrantleSettings settings,
    const LinkKind &kind,
    bool showPicker,
    const std::vector<Browsers::Choice> &choices)
{
    Fallback next = current(settings, kind);
    next.showPicker = showPicker;
    if (!showPicker && !next.app && !choices.empty()) {
        next.app = choices.front().target;
    }
    // Writes the whole record back, creating one for a kind that had none.
    settings.fallbacks[kind.rawValue] = next;
    return settings;
}

// Only the application changes; `showPicker` keeps its stored value.
BrantleSettings withApp(BrantleSettings settings, const LinkKind &kind, std::optional<Target> app)
{
    Fallback next = current(settings, kind);
    next.app = std::move(app);
    settings.fallbacks[kind.rawValue] = next;
    return settings;
}

} // namespace FallbackChoice

// The chip's bindings capture a guarded pointer to the model and a copy of the kind rather than
// `this`, so they keep working if the model goes away: the getter then reports the picker and the
// setter does nothing.
FallbackPicker::FallbackPicker(BrantleModel &model, LinkKind kind, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_kind(std::move(kind))
{
    const bool isWeb = m_kind == LinkKind::web();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    column->addWidget(new gantrix::RowTitle(QString::fromStdString(Words::noRuleMatches()),
        QString::fromStdString(Words::fallbackDetail())));

    QPointer<BrantleModel> weak = m_model;
    const LinkKind chosenKind = m_kind;
    m_chips = new gantrix::ChipPicker(QString::fromStdString(Words::noRuleMatches()),
        std::vector<bool>{true, false},
        gantrix::Binding<bool>{[weak, chosenKind] {
                                   return weak ? FallbackChoice::current(weak->settings(), chosenKind).showPicker
                                               : true;
                               },
            [weak, chosenKind](const bool &show) {
                if (weak) {
                    weak->setSettings(FallbackChoice::withShowPicker(weak->settings(),
                        chosenKind,
                        show,
                        FallbackChoice::choices(*weak, chosenKind)));
                }
            }},
        std::function<QString(const bool &)>([isWeb](const bool &show) {
            return QString::fromStdString(FallbackChoice::chipLabel(show, isWeb));
        }));
    column->addWidget(m_chips, 0, Qt::AlignLeft);

    m_menuRow = new QHBoxLayout;
    m_menuRow->setContentsMargins(0, 0, 0, 0);
    const QString title = QString::fromStdString(isWeb ? Words::fallbackBrowser() : Words::fallbackApp());
    m_menuRow->addWidget(new gantrix::InkLabel(title, gantrix::Font::plain13(), gantrix::Ink::primary()));
    m_menuRow->addStretch(1);
    column->addLayout(m_menuRow);

    // No menu chip exists until `refresh` runs; its first call builds one because `m_menu` is
    // still null.
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        refresh();
    });
    model.subscribe(&BrantleModel::appsChanged, this, [this](const std::vector<AppInfo> &) {
        refresh();
    });
}

// The menu is only rebuilt when the offered choices or the not-set text differ from what it was
// built with, because its options and labels are fixed copies; otherwise the existing chip just
// rereads its bound value.
void FallbackPicker::refresh()
{
    if (!m_model) {
        return;
    }
    m_chips->refresh();
    const auto offered = FallbackChoice::choices(*m_model, m_kind);
    const std::string notSet = FallbackChoice::notSetLabel(*m_model, m_kind);
    if (m_menu == nullptr || offered != m_shownChoices || notSet != m_shownNotSet) {
        m_shownChoices = offered;
        m_shownNotSet = notSet;
        rebuildMenu();
        return;
    }
    m_menu->refresh();
}

void FallbackPicker::rebuildMenu()
{
    // The first option, no target, is the not-set entry that `targetLabel` shows as the not-set
    // text.
    std::vector<std::optional<Target>> options{std::nullopt};
    for (const Browsers::Choice &choice : m_shownChoices) {
        options.emplace_back(choice.target);
    }
    QPointer<BrantleModel> weak = m_model;
    const LinkKind kind = m_kind;
    // The label captures copies of the shown choices and not-set text, so it matches the options
    // this chip was built with even after the members change.
    auto label = [weak, choices = m_shownChoices, notSet = m_shownNotSet](const std::optional<Target> &target) {
        return QString::fromStdString(
            FallbackChoice::targetLabel(target, choices, notSet, [weak](const std::string &id) {
                return weak ? weak->catalog().appName(id) : id;
            }));
    };
    const QString title =
        QString::fromStdString(kind == LinkKind::web() ? Words::fallbackBrowser() : Words::fallbackApp());
    auto *menu = new gantrix::MenuChip(title,
        gantrix::Binding<std::optional<Target>>{[weak, kind]() -> std::optional<Target> {
                                                    return weak ? FallbackChoice::current(weak->settings(), kind).app
                                                                : std::nullopt;
                                                },
            [weak, kind](const std::optional<Target> &target) {
                if (weak) {
                    weak->setSettings(FallbackChoice::withApp(weak->settings(), kind, target));
                }
            }},
        std::move(options),
        std::function<QString(const std::optional<Target> &)>(label));
    // Caps the chip's width so that long application names do not widen the row.
    menu->setMaximumWidth(260);
    if (m_menu != nullptr) {
        // the old chip may be the one whose menu chose this: let it finish first
        m_menuRow->replaceWidget(m_menu, menu);
        m_menu->hide();
        m_menu->deleteLater();
    } else {
        m_menuRow->addWidget(menu);
    }
    m_menu = menu;
}

} // namespace brantle
