// The settings window's texts: tab titles, the general, browsers, other links and extras tabs, their sheets and the
// profile search's messages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> settingsEntries();

/// "Browsers"
std::string tabBrowsers();
/// "Rules"
std::string tabRules();
/// "Other Links"
std::string tabOther();
/// "Extras"
std::string tabExtras();
/// "<…>, part of <…>. It sends each link you click to the browser and profile you choose, or asks with a picker."
std::string aboutLine(std::string_view app, std::string_view suite);
/// "Pause <…>"
std::string pauseBrantle(std::string_view app);
/// "Every link goes straight to the fallback browser until you switch this off."
std::string pauseDetail();
/// "You can also set it in System Settings > Desktop & Dock > Default web browser."
std::string defaultHowTo();
/// "Remove tracking parameters"
std::string cleanTracking();
/// "Takes utm_ tags and the common click ids (fbclid, gclid and others) off web links before they open. It changes the
/// link text only."
std::string cleanTrackingDetail();
/// "Show the last 20 links"
std::string keepHistory();
/// "In the menu bar, with where each went and why. Kept in memory only, never written to disk."
std::string keepHistoryDetail();
/// "Say when another app takes web links"
std::string noticeLost();
/// "Once, with 1 button to ask again. Some browsers ask to be the default themselves."
std::string noticeLostDetail();
/// "Stop Using…"
std::string stopUsing();
/// "Stop using <…>"
std::string stopUsingTitle(std::string_view app);
/// "Gives back every kind of link it holds, stops opening at login and quits. Then <…> can go in the Trash."
std::string stopUsingDetail(std::string_view app);
/// "Stop using <…>?"
std::string stopUsingAsk(std::string_view app);
/// "<…> stops opening at login and quits. Your rules are kept."
std::string stopUsingLine(std::string_view app);
/// "Stopped using <…>": the sheet's heading once everything was given back
std::string stopUsingDone(std::string_view app);
/// "Nothing leaves this computer. <…> doesn't go online: updates aren't set up in this build."
std::string privacyOffline(std::string_view app);
/// "<…> go back to <…>."
std::string goesBackTo(std::string_view kind, std::string_view app);
/// "<kind> went back to <app>."
std::string wentBackTo(std::string_view kind, std::string_view app);
/// "<kind> are left to the system's own choice."
std::string leftToTheDesktop(std::string_view kind);
/// "<kind> stay with <app>: <why>"
std::string stayWith(std::string_view kind, std::string_view app, std::string_view why);
/// "Cancel"
std::string cancel();
/// "Stop Using"
std::string stopUsingButton();
/// "When no rule matches"
std::string noRuleMatches();
/// "The fallback also takes every link while Brantle is paused, and when a rule's app is missing."
std::string fallbackDetail();
/// "Open in 1 browser"
std::string openInFallback();
/// "Open in 1 app"
std::string openInOneApp();
/// "Show the picker"
std::string showThePicker();
/// "Fallback browser"
std::string fallbackBrowser();
/// "Fallback app"
std::string fallbackApp();
/// "Not set (<…>)"
std::string safetyNetName(std::string_view app);
/// "the app it had before"
std::string theUsualApp();
/// "Browsers"
std::string browsersHeader();
/// "macOS can keep a browser's profile list from <…>. If it does, choose the browser's folder or add the profile by
/// hand. Adding by hand always works."
std::string profilesNote(std::string_view app);
/// "The picker lists these, top to bottom, with the profiles you turn on. Copies in a cache or a hidden folder start
/// hidden."
std::string browsersFooter();
/// "In the picker"
std::string inThePicker();
/// "<n> of <n> in the picker"
std::string inPickerCount(long long shown, long long all);
/// "Show in the picker"
std::string showInPicker();
/// "Show <…> in the picker"
std::string showInPickerOf(std::string_view label);
/// "A copy in a cache or hidden folder"
std::string strayCopy();
/// "Find Profiles"
std::string findProfiles();
/// "Find <…>'s profiles"
std::string findProfilesOf(std::string_view browser);
/// "Add Profile…"
std::string addProfile();
/// "Show All"
std::string showAll();
/// "Hide All"
std::string hideAll();
/// "Show all <…> profiles"
std::string showAllProfiles(std::string_view browser);
/// "Hide all <…> profiles"
std::string hideAllProfiles(std::string_view browser);
/// "Choose the Folder…"
std::string chooseFolder();
/// "Opens <…>'s folder. Click Choose there."
std::string chooseFolderHelp(std::string_view browser);
/// "Remove profile"
std::string removeProfile();
/// "Add a <…> profile"
std::string addProfileTitle(std::string_view browser);
/// "Profile name"
std::string profileName();
/// "Profile folder, for example Profile 1"
std::string profileFolder();
/// "Name to show (optional)"
std::string nameToShow();
/// "In <…>, open chrome://version and look at Profile Path. Type its last folder, such as Default or Profile 2."
std::string addChromiumHow(std::string_view browser);
/// "Type the profile's name as about:profiles shows it."
std::string addFirefoxHow();
/// "Type the profile's name as Safari's File menu shows it. Opening it needs Accessibility."
std::string addSafariHow();
/// "Add"
std::string add();
/// "Choose"
std::string choose();
/// "Click Choose so <…> can read <…>'s list of profiles. It reads only the profile names."
std::string chooseFolderMessage(std::string_view browser, std::string_view app);
/// "<…> has no profile list yet. Open it once, then click Find Profiles again."
std::string noProfileListYet(std::string_view browser);
/// "macOS didn't let <…> read <…>'s profile list. Choose its folder to allow it, or add a profile by hand."
std::string profilesRefused(std::string_view browser, std::string_view app);
/// "That folder has no profile list. Choose <…>'s own folder: <…>."
std::string folderHasNoProfiles(std::string_view browser, std::string_view folder);
/// "Email, phone and other links"
std::string otherLinksHeader();
/// "Open a file with <…> from Finder's Open With menu, and it uses your file rules or the picker. <…> never asks to be
/// the default app for a file type, and never removes macOS's checks on downloaded files."
std::string filesHow(std::string_view app);
/// "Opened by <…>"
std::string handledBy(std::string_view app);
/// "no app"
std::string noApp();
/// "Use <…>"
std::string useBrantle(std::string_view app);
/// "Use <…> for <…>"
std::string useBrantleFor(std::string_view app, std::string_view kind);
/// "Send links to Brantle by hand"
std::string sendLinksHeader();
/// "Open the link on the clipboard"
std::string clipboardShortcut();
/// "A shortcut that sends a copied link through your rules, as if you had clicked it."
std::string clipboardShortcutDetail();
/// "This desktop doesn't let <…> take a shortcut of its own. Bind the command "brantle open-clipboard" ..."
std::string shortcutRefused(std::string_view app);
/// "Held keys work only in X11 sessions on this desktop."
std::string heldKeysX11Only();
/// "This rule can't fire here: held keys work only in X11 sessions on this desktop."
std::string keyRuleCantFire();
/// "Share menu"
std::string shareMenu();
/// "Share any page or link to <…>. Turn it on in System Settings > General > Login Items & Extensions > Sharing."
std::string shareMenuDetail(std::string_view app);
/// "Safari extension"
std::string safariExtension();
/// "Adds Open with <…> to Safari. Turn it on in Safari > Settings > Extensions."
std::string safariExtensionDetail(std::string_view app);
/// "Open Safari"
std::string openSafari();
/// "Open Settings"
std::string openExtensionsSettings();
/// "Browser extension"
std::string browserExtension();
/// "For Chrome, Edge, Brave or Firefox: adds Open with <…> to the menu of a link. Load the folder on the browser's
/// extensions page with developer mode on."
std::string browserExtensionDetail(std::string_view app);
/// "Show in Finder"
std::string showInFinder();
/// "Widget and Shortcuts"
std::string widgetAndShortcuts();
/// "A widget shows whether <…> is on or paused and switches it. Add it from the desktop's Edit Widgets."
std::string widgetDetail(std::string_view app);
/// "Shortcuts has 4 actions: Open Link with <…>, Where Will This Link Open, Pause or Resume <…>, and New Rule."
std::string shortcutsDetail(std::string_view app);

} // namespace brantle::Words
