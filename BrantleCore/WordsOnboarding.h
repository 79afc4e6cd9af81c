// The first-run window's texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> onboardingEntries();

/// "Every link, the right browser"
std::string welcomeTitle();
/// "<…> becomes your default browser. Each link you click goes on to the browser and profile you choose, or to a picker
/// that asks."
std::string welcomeBody(std::string_view app);
/// "With 1 browser and 1 profile, <…> has nothing to do."
std::string honestLimit(std::string_view app);
/// "Nothing leaves your Mac. No account, no history on disk."
std::string pointLocal();
/// "With no rule, a small picker at the pointer asks where to open it."
std::string pointPicker();
/// "Sends links to a browser profile, like Chrome's Work profile, or a private window."
std::string pointProfiles();
/// "Rules by site, by the app you clicked in, or by a key held at the click."
std::string pointRules();
/// "Make <…> your default browser"
std::string defaultTitle(std::string_view app);
/// "Then every link you click comes to <…> first, and goes on to the right browser. macOS asks you to confirm."
std::string defaultBody(std::string_view app);
/// "If you choose Keep, links go on opening where they do now, and <…> works only for links sent to it by hand."
std::string keepMeans(std::string_view app);
/// "Click Make Default. macOS asks whether to use <…>."
std::string defaultStep1(std::string_view app);
/// "Choose Use “<…>”. The dialog can open behind this window."
std::string defaultStep2(std::string_view app);
/// "This page shows a check by itself once it's done."
std::string defaultStep3();
/// "When no rule matches"
std::string noRuleTitle();
/// "Rules come later, most of them from 1 click in the picker. Until a rule matches, Brantle can ask, or go straight to
/// 1 browser."
std::string noRuleBody();
/// "A small window at the pointer lists your browsers and profiles. Pick by click, number or first letter."
std::string pickerChoiceDetail();
/// "Links with no rule go straight to 1 browser. Hold Option at the click to see the picker anyway."
std::string browserChoiceDetail();
/// "Links with no rule go straight to 1 browser." (where held keys cannot be known)
std::string browserChoiceDetailNoKeys();
/// "<n> browsers found on this Mac."
std::string browsersFound(long long count);
/// "Almost done"
std::string lastTitle();
/// "Open at login"
std::string openAtLoginTitle();
/// "On, so the first link after a restart opens at once. Off works too, and that link is a little slower while <…>
/// starts."
std::string openAtLoginDetail(std::string_view app);
/// "Hold Option as you click any link to see the picker."
std::string tipOption();
/// "Pause in the menu bar sends every link straight to your fallback browser."
std::string tipPause();
/// "In the picker, Remember turns a choice into a rule for that site."
std::string tipRemember();
/// "Using browser profiles? Add them in Settings > Browsers."
std::string tipProfiles();
/// "Set Up Profiles"
std::string setUpProfiles();
/// "<…> lives in the menu bar. Click its icon to see your last links and why each went where it did."
std::string menuBarHint(std::string_view app);
/// "There's no tray icon on this desktop: to open Settings, start <…> again from your app launcher."
std::string noTrayHint(std::string_view app);
/// "Back"
std::string back();
/// "Next"
std::string next();
/// "Later"
std::string later();

} // namespace brantle::Words
