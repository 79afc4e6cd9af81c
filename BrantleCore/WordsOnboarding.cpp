// The first-run window's texts.
#include "BrantleCore/WordsOnboarding.h"

#include <array>

namespace brantle::Words
{

namespace
{

constexpr Entry kWelcomeTitle{"ui.welcomeTitle", "Every link, the right browser"};
constexpr Entry kWelcomeBody{"ui.welcomeBody",
    "%@ becomes your default browser. Each link you click goes on to the browser and profile you choose, or to a "
    "picker that asks."};
constexpr Entry kHonestLimit{"ui.honestLimit", "With 1 browser and 1 profile, %@ has nothing to do."};
constexpr Entry kPointLocal{"ui.pointLocal", "Nothing leaves your Mac. No account, no history on disk."};
constexpr Entry kPointPicker{"ui.pointPicker", "With no rule, a small picker at the pointer asks where to open it."};
constexpr Entry kPointProfiles{"ui.pointProfiles",
    "Sends links to a browser profile, like Chrome's Work profile, or a private window."};
constexpr Entry kPointRules{"ui.pointRules",
    "Rules by site, by the app you clicked in, or by a key held at the click."};
constexpr Entry kDefaultTitle{"ui.defaultTitle", "Make %@ your default browser"};
constexpr Entry kDefaultBody{"ui.defaultBody",
    "Then every link you click comes to %@ first, and goes on to the right browser. macOS asks you to confirm."};
constexpr Entry kKeepMeans{"ui.keepMeans",
    "If you choose Keep, links go on opening where they do now, and %@ works only for links sent to it by hand."};
constexpr Entry kDefaultStep1{"ui.defaultStep1", "Click Make Default. macOS asks whether to use %@."};
constexpr Entry kDefaultStep2{"ui.defaultStep2", "Choose Use “%@”. The dialog can open behind this window."};
constexpr Entry kDefaultStep3{"ui.defaultStep3", "This page shows a check by itself once it's done."};
constexpr Entry kNoRuleTitle{"ui.noRuleTitle", "When no rule matches"};
constexpr Entry kNoRuleBody{"ui.noRuleBody",
    "Rules come later, most of them from 1 click in the picker. Until a rule matches, Brantle can ask, or go straight "
    "to 1 browser."};
constexpr Entry kPickerChoiceDetail{"ui.pickerChoiceDetail",
    "A small window at the pointer lists your browsers and profiles. Pick by click, number or first letter."};
constexpr Entry kBrowserChoiceDetail{"ui.browserChoiceDetail",
    "Links with no rule go straight to 1 browser. Hold Option at the click to see the picker anyway."};
constexpr Entry kBrowserChoiceDetailNoKeys{"ui.browserChoiceDetailNoKeys",
    "Links with no rule go straight to 1 browser."};
constexpr Entry kBrowsersFound{"ui.browsersFound", "%lld browsers found on this Mac."};
constexpr Entry kLastTitle{"ui.lastTitle", "Almost done"};
constexpr Entry kOpenAtLoginTitle{"ui.openAtLoginTitle", "Open at login"};
constexpr Entry kOpenAtLoginDetail{"ui.openAtLoginDetail",
    "On, so the first link after a restart opens at once. Off works too, and that link is a little slower while %@ "
    "starts."};
constexpr Entry kTipOption{"ui.tipOption", "Hold Option as you click any link to see the picker."};
constexpr Entry kTipPause{"ui.tipPause", "Pause in the menu bar sends every link straight to your fallback browser."};
constexpr Entry kTipRemember{"ui.tipRemember", "In the picker, Remember turns a choice into a rule for that site."};
constexpr Entry kTipProfiles{"ui.tipProfiles", "Using browser profiles? Add them in Settings > Browsers."};
constexpr Entry kSetUpProfiles{"ui.setUpProfiles", "Set Up Profiles"};
constexpr Entry kMenuBarHint{"ui.menuBarHint",
    "%@ lives in the menu bar. Click its icon to see your last links and why each went where it did."};
constexpr Entry kNoTrayHint{"ui.noTrayHint",
    "There's no tray icon on this desktop: to open Settings, start %@ again from your app launcher."};
constexpr Entry kBack{"ui.back", "Back"};
constexpr Entry kNext{"ui.next", "Next"};
constexpr Entry kLater{"ui.later", "Later"};

constexpr std::array kEntries{
    &kWelcomeTitle,
    &kWelcomeBody,
    &kHonestLimit,
    &kPointLocal,
    &kPointPicker,
    &kPointProfiles,
    &kPointRules,
    &kDefaultTitle,
    &kDefaultBody,
    &kKeepMeans,
    &kDefaultStep1,
    &kDefaultStep2,
    &kDefaultStep3,
    &kNoRuleTitle,
    &kNoRuleBody,
    &kPickerChoiceDetail,
    &kBrowserChoiceDetail,
    &kBrowserChoiceDetailNoKeys,
    &kBrowsersFound,
    &kLastTitle,
    &kOpenAtLoginTitle,
    &kOpenAtLoginDetail,
    &kTipOption,
    &kTipPause,
    &kTipRemember,
    &kTipProfiles,
    &kSetUpProfiles,
    &kMenuBarHint,
    &kNoTrayHint,
    &kBack,
    &kNext,
    &kLater,
};

} // namespace

std::span<const Entry *const> onboardingEntries()
{
    return kEntries;
}

std::string welcomeTitle()
{
    return text(kWelcomeTitle);
}

std::string welcomeBody(std::string_view app)
{
    return format(kWelcomeBody, {app});
}

std::string honestLimit(std::string_view app)
{
    return format(kHonestLimit, {app});
}

std::string pointLocal()
{
    return text(kPointLocal);
}

std::string pointPicker()
{
    return text(kPointPicker);
}

std::string pointProfiles()
{
    return text(kPointProfiles);
}

std::string pointRules()
{
    return text(kPointRules);
}

std::string defaultTitle(std::string_view app)
{
    return format(kDefaultTitle, {app});
}

std::string defaultBody(std::string_view app)
{
    return format(kDefaultBody, {app});
}

std::string keepMeans(std::string_view app)
{
    return format(kKeepMeans, {app});
}

std::string defaultStep1(std::string_view app)
{
    return format(kDefaultStep1, {app});
}

std::string defaultStep2(std::string_view app)
{
    return format(kDefaultStep2, {app});
}

std::string defaultStep3()
{
    return text(kDefaultStep3);
}

std::string noRuleTitle()
{
    return text(kNoRuleTitle);
}

std::string noRuleBody()
{
    return text(kNoRuleBody);
}

std::string pickerChoiceDetail()
{
    return text(kPickerChoiceDetail);
}

std::string browserChoiceDetailNoKeys()
{
    return text(kBrowserChoiceDetailNoKeys);
}

std::string browserChoiceDetail()
{
    return text(kBrowserChoiceDetail);
}

std::string browsersFound(long long count)
{
    return format(kBrowsersFound, {count});
}

std::string lastTitle()
{
    return text(kLastTitle);
}

std::string openAtLoginTitle()
{
    return text(kOpenAtLoginTitle);
}

std::string openAtLoginDetail(std::string_view app)
{
    return format(kOpenAtLoginDetail, {app});
}

std::string tipOption()
{
    return text(kTipOption);
}

std::string tipPause()
{
    return text(kTipPause);
}

std::string tipRemember()
{
    return text(kTipRemember);
}

std::string tipProfiles()
{
    return text(kTipProfiles);
}

std::string setUpProfiles()
{
    return text(kSetUpProfiles);
}

std::string menuBarHint(std::string_view app)
{
    return format(kMenuBarHint, {app});
}

std::string noTrayHint(std::string_view app)
{
    return format(kNoTrayHint, {app});
}

std::string back()
{
    return text(kBack);
}

std::string next()
{
    return text(kNext);
}

std::string later()
{
    return text(kLater);
}

} // namespace brantle::Words
