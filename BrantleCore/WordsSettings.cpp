// The settings window's texts: tab titles, each tab, their sheets and the profile search's messages.
#include "BrantleCore/WordsSettings.h"

#include <array>

namespace brantle::Words
{

namespace
{

constexpr Entry kTabBrowsers{"ui.tabBrowsers", "Browsers"};
constexpr Entry kTabRules{"ui.tabRules", "Rules"};
constexpr Entry kTabOther{"ui.tabOther", "Other Links"};
constexpr Entry kTabExtras{"ui.tabExtras", "Extras"};
constexpr Entry kAboutLine{"ui.aboutLine",
    "%@, part of %@. It sends each link you click to the browser and profile you choose, or asks with a picker."};
constexpr Entry kPauseBrantle{"ui.pauseBrantle", "Pause %@"};
constexpr Entry kPauseDetail{"ui.pauseDetail",
    "Every link goes straight to the fallback browser until you switch this off."};
constexpr Entry kDefaultHowTo{"ui.defaultHowTo",
    "You can also set it in System Settings > Desktop & Dock > Default web browser."};
constexpr Entry kCleanTracking{"ui.cleanTracking", "Remove tracking parameters"};
constexpr Entry kCleanTrackingDetail{"ui.cleanTrackingDetail",
    "Takes utm_ tags and the common click ids (fbclid, gclid and others) off web links before they open. It changes "
    "the link text only."};
constexpr Entry kKeepHistory{"ui.keepHistory", "Show the last 20 links"};
constexpr Entry kKeepHistoryDetail{"ui.keepHistoryDetail",
    "In the menu bar, with where each went and why. Kept in memory only, never written to disk."};
constexpr Entry kNoticeLost{"ui.noticeLost", "Say when another app takes web links"};
constexpr Entry kNoticeLostDetail{"ui.noticeLostDetail",
    "Once, with 1 button to ask again. Some browsers ask to be the default themselves."};
constexpr Entry kStopUsing{"ui.stopUsing", "Stop Using…"};
constexpr Entry kStopUsingTitle{"ui.stopUsingTitle", "Stop using %@"};
constexpr Entry kStopUsingDetail{"ui.stopUsingDetail",
    "Gives back every kind of link it holds, stops opening at login and quits. Then %@ can go in the Trash."};
constexpr Entry kStopUsingAsk{"ui.stopUsingAsk", "Stop using %@?"};
constexpr Entry kStopUsingLine{"ui.stopUsingLine", "%@ stops opening at login and quits. Your rules are kept."};
constexpr Entry kStopUsingDone{"ui.stopUsingDone", "Stopped using %@"};
constexpr Entry kPrivacyOffline{"ui.privacyOffline",
    "Nothing leaves this computer. %@ doesn't go online: updates aren't set up in this build."};
constexpr Entry kGoesBackTo{"ui.goesBackTo", "%@ go back to %@."};
constexpr Entry kWentBackTo{"ui.wentBackTo", "%@ went back to %@."};
constexpr Entry kLeftToTheDesktop{"ui.leftToTheDesktop", "%@ are left to the system's own choice."};
constexpr Entry kStayWith{"ui.stayWith", "%@ stay with %@: %@"};
constexpr Entry kCancel{"ui.cancel", "Cancel"};
constexpr Entry kStopUsingButton{"ui.stopUsingButton", "Stop Using"};
constexpr Entry kNoRuleMatches{"ui.noRuleMatches", "When no rule matches"};
constexpr Entry kFallbackDetail{"ui.fallbackDetail",
    "The fallback also takes every link while Brantle is paused, and when a rule's app is missing."};
constexpr Entry kOpenInFallback{"ui.openInFallback", "Open in 1 browser"};
constexpr Entry kOpenInOneApp{"ui.openInOneApp", "Open in 1 app"};
constexpr Entry kShowThePicker{"ui.showThePicker", "Show the picker"};
constexpr Entry kFallbackBrowser{"ui.fallbackBrowser", "Fallback browser"};
constexpr Entry kFallbackApp{"ui.fallbackApp", "Fallback app"};
constexpr Entry kSafetyNetName{"ui.safetyNetName", "Not set (%@)"};
constexpr Entry kTheUsualApp{"ui.theUsualApp", "the app it had before"};
constexpr Entry kBrowsersHeader{"ui.browsersHeader", "Browsers"};
constexpr Entry kProfilesNote{"ui.profilesNote",
    "macOS can keep a browser's profile list from %@. If it does, choose the browser's folder or add the profile by "
    "hand. Adding by hand always works."};
constexpr Entry kBrowsersFooter{"ui.browsersFooter",
    "The picker lists these, top to bottom, with the profiles you turn on. Copies in a cache or a hidden folder start "
    "hidden."};
constexpr Entry kInThePicker{"ui.inThePicker", "In the picker"};
constexpr Entry kInPickerCount{"ui.inPickerCount", "%lld of %lld in the picker"};
constexpr Entry kShowInPicker{"ui.showInPicker", "Show in the picker"};
constexpr Entry kShowInPickerOf{"ui.showInPickerOf", "Show %@ in the picker"};
constexpr Entry kStrayCopy{"ui.strayCopy", "A copy in a cache or hidden folder"};
constexpr Entry kFindProfiles{"ui.findProfiles", "Find Profiles"};
constexpr Entry kFindProfilesOf{"ui.findProfilesOf", "Find %@'s profiles"};
constexpr Entry kAddProfile{"ui.addProfile", "Add Profile…"};
constexpr Entry kShowAll{"ui.showAll", "Show All"};
constexpr Entry kHideAll{"ui.hideAll", "Hide All"};
constexpr Entry kShowAllProfiles{"ui.showAllProfiles", "Show all %@ profiles"};
constexpr Entry kHideAllProfiles{"ui.hideAllProfiles", "Hide all %@ profiles"};
constexpr Entry kChooseFolder{"ui.chooseFolder", "Choose the Folder…"};
constexpr Entry kChooseFolderHelp{"ui.chooseFolderHelp", "Opens %@'s folder. Click Choose there."};
constexpr Entry kRemoveProfile{"ui.removeProfile", "Remove profile"};
constexpr Entry kAddProfileTitle{"ui.addProfileTitle", "Add a %@ profile"};
constexpr Entry kProfileName{"ui.profileName", "Profile name"};
constexpr Entry kProfileFolder{"ui.profileFolder", "Profile folder, for example Profile 1"};
constexpr Entry kNameToShow{"ui.nameToShow", "Name to show (optional)"};
constexpr Entry kAddChromiumHow{"ui.addChromiumHow",
    "In %@, open chrome://version and look at Profile Path. Type its last folder, such as Default or Profile 2."};
constexpr Entry kAddFirefoxHow{"ui.addFirefoxHow", "Type the profile's name as about:profiles shows it."};
constexpr Entry kAddSafariHow{"ui.addSafariHow",
    "Type the profile's name as Safari's File menu shows it. Opening it needs Accessibility."};
constexpr Entry kAdd{"ui.add", "Add"};
constexpr Entry kChoose{"ui.choose", "Choose"};
constexpr Entry kChooseFolderMessage{"ui.chooseFolderMessage",
    "Click Choose so %@ can read %@'s list of profiles. It reads only the profile names."};
constexpr Entry kNoProfileListYet{"ui.noProfileListYet",
    "%@ has no profile list yet. Open it once, then click Find Profiles again."};
constexpr Entry kProfilesRefused{"ui.profilesRefused",
    "macOS didn't let %@ read %@'s profile list. Choose its folder to allow it, or add a profile by hand."};
constexpr Entry kFolderHasNoProfiles{"ui.folderHasNoProfiles",
    "That folder has no profile list. Choose %@'s own folder: %@."};
constexpr Entry kOtherLinksHeader{"ui.otherLinksHeader", "Email, phone and other links"};
constexpr Entry kFilesHow{"ui.filesHow",
    "Open a file with %@ from Finder's Open With menu, and it uses your file rules or the picker. %@ never asks to be "
    "the default app for a file type, and never removes macOS's checks on downloaded files."};
constexpr Entry kHandledBy{"ui.handledBy", "Opened by %@"};
constexpr Entry kNoApp{"ui.noApp", "no app"};
constexpr Entry kUseBrantle{"ui.useBrantle", "Use %@"};
constexpr Entry kUseBrantleFor{"ui.useBrantleFor", "Use %@ for %@"};
constexpr Entry kSendLinksHeader{"ui.sendLinksHeader", "Send links to Brantle by hand"};
constexpr Entry kClipboardShortcut{"ui.clipboardShortcut", "Open the link on the clipboard"};
constexpr Entry kClipboardShortcutDetail{"ui.clipboardShortcutDetail",
    "A shortcut that sends a copied link through your rules, as if you had clicked it."};
constexpr Entry kShortcutRefused{"ui.shortcutRefused",
    "This desktop doesn't let %@ take a shortcut of its own. Bind the command \"brantle open-clipboard\" to keys in "
    "your desktop's keyboard settings instead."};
constexpr Entry kHeldKeysX11Only{"ui.heldKeysX11Only", "Held keys work only in X11 sessions on this desktop."};
constexpr Entry kKeyRuleCantFire{"ui.keyRuleCantFire",
    "This rule can't fire here: held keys work only in X11 sessions on this desktop."};
constexpr Entry kShareMenu{"ui.shareMenu", "Share menu"};
constexpr Entry kShareMenuDetail{"ui.shareMenuDetail",
    "Share any page or link to %@. Turn it on in System Settings > General > Login Items & Extensions > Sharing."};
constexpr Entry kSafariExtension{"ui.safariExtension", "Safari extension"};
constexpr Entry kSafariExtensionDetail{"ui.safariExtensionDetail",
    "Adds Open with %@ to Safari. Turn it on in Safari > Settings > Extensions."};
constexpr Entry kOpenSafari{"ui.openSafari", "Open Safari"};
constexpr Entry kOpenExtensionsSettings{"ui.openExtensionsSettings", "Open Settings"};
constexpr Entry kBrowserExtension{"ui.browserExtension", "Browser extension"};
constexpr Entry kBrowserExtensionDetail{"ui.browserExtensionDetail",
    "For Chrome, Edge, Brave or Firefox: adds Open with %@ to the menu of a link. Load the folder on the browser's "
    "extensions page with developer mode on."};
constexpr Entry kShowInFinder{"ui.showInFinder", "Show in Finder"};
constexpr Entry kWidgetAndShortcuts{"ui.widgetAndShortcuts", "Widget and Shortcuts"};
constexpr Entry kWidgetDetail{"ui.widgetDetail",
    "A widget shows whether %@ is on or paused and switches it. Add it from the desktop's Edit Widgets."};
constexpr Entry kShortcutsDetail{"ui.shortcutsDetail",
    "Shortcuts has 4 actions: Open Link with %@, Where Will This Link Open, Pause or Resume %@, and New Rule."};

constexpr std::array kEntries{
    &kTabBrowsers,
    &kTabRules,
    &kTabOther,
    &kTabExtras,
    &kAboutLine,
    &kPauseBrantle,
    &kPauseDetail,
    &kDefaultHowTo,
    &kCleanTracking,
    &kCleanTrackingDetail,
    &kKeepHistory,
    &kKeepHistoryDetail,
    &kNoticeLost,
    &kNoticeLostDetail,
    &kStopUsing,
    &kStopUsingTitle,
    &kStopUsingDetail,
    &kStopUsingAsk,
    &kStopUsingLine,
    &kStopUsingDone,
    &kPrivacyOffline,
    &kGoesBackTo,
    &kWentBackTo,
    &kLeftToTheDesktop,
    &kStayWith,
    &kCancel,
    &kStopUsingButton,
    &kNoRuleMatches,
    &kFallbackDetail,
    &kOpenInFallback,
    &kOpenInOneApp,
    &kShowThePicker,
    &kFallbackBrowser,
    &kFallbackApp,
    &kSafetyNetName,
    &kTheUsualApp,
    &kBrowsersHeader,
    &kProfilesNote,
    &kBrowsersFooter,
    &kInThePicker,
    &kInPickerCount,
    &kShowInPicker,
    &kShowInPickerOf,
    &kStrayCopy,
    &kFindProfiles,
    &kFindProfilesOf,
    &kAddProfile,
    &kShowAll,
    &kHideAll,
    &kShowAllProfiles,
    &kHideAllProfiles,
    &kChooseFolder,
    &kChooseFolderHelp,
    &kRemoveProfile,
    &kAddProfileTitle,
    &kProfileName,
    &kProfileFolder,
    &kNameToShow,
    &kAddChromiumHow,
    &kAddFirefoxHow,
    &kAddSafariHow,
    &kAdd,
    &kChoose,
    &kChooseFolderMessage,
    &kNoProfileListYet,
    &kProfilesRefused,
    &kFolderHasNoProfiles,
    &kOtherLinksHeader,
    &kFilesHow,
    &kHandledBy,
    &kNoApp,
    &kUseBrantle,
    &kUseBrantleFor,
    &kSendLinksHeader,
    &kClipboardShortcut,
    &kClipboardShortcutDetail,
    &kShortcutRefused,
    &kHeldKeysX11Only,
    &kKeyRuleCantFire,
    &kShareMenu,
    &kShareMenuDetail,
    &kSafariExtension,
    &kSafariExtensionDetail,
    &kOpenSafari,
    &kOpenExtensionsSettings,
    &kBrowserExtension,
    &kBrowserExtensionDetail,
    &kShowInFinder,
    &kWidgetAndShortcuts,
    &kWidgetDetail,
    &kShortcutsDetail,
};

} // namespace

std::span<const Entry *const> settingsEntries()
{
    return kEntries;
}

std::string tabBrowsers()
{
    return text(kTabBrowsers);
}

std::string tabRules()
{
    return text(kTabRules);
}

std::string tabOther()
{
    return text(kTabOther);
}

std::string tabExtras()
{
    return text(kTabExtras);
}

std::string aboutLine(std::string_view app, std::string_view suite)
{
    return format(kAboutLine, {app, suite});
}

std::string pauseBrantle(std::string_view app)
{
    return format(kPauseBrantle, {app});
}

std::string pauseDetail()
{
    return text(kPauseDetail);
}

std::string defaultHowTo()
{
    return text(kDefaultHowTo);
}

std::string cleanTracking()
{
    return text(kCleanTracking);
}

std::string cleanTrackingDetail()
{
    return text(kCleanTrackingDetail);
}

std::string keepHistory()
{
    return text(kKeepHistory);
}

std::string keepHistoryDetail()
{
    return text(kKeepHistoryDetail);
}

std::string noticeLost()
{
    return text(kNoticeLost);
}

std::string noticeLostDetail()
{
    return text(kNoticeLostDetail);
}

std::string stopUsing()
{
    return text(kStopUsing);
}

std::string stopUsingTitle(std::string_view app)
{
    return format(kStopUsingTitle, {app});
}

std::string stopUsingDetail(std::string_view app)
{
    return format(kStopUsingDetail, {app});
}

std::string stopUsingAsk(std::string_view app)
{
    return format(kStopUsingAsk, {app});
}

std::string stopUsingLine(std::string_view app)
{
    return format(kStopUsingLine, {app});
}

std::string stopUsingDone(std::string_view app)
{
    return format(kStopUsingDone, {app});
}

std::string privacyOffline(std::string_view app)
{
    return format(kPrivacyOffline, {app});
}

std::string goesBackTo(std::string_view kind, std::string_view app)
{
    return format(kGoesBackTo, {kind, app});
}

std::string wentBackTo(std::string_view kind, std::string_view app)
{
    return format(kWentBackTo, {kind, app});
}

std::string leftToTheDesktop(std::string_view kind)
{
    return format(kLeftToTheDesktop, {kind});
}

std::string stayWith(std::string_view kind, std::string_view app, std::string_view why)
{
    return format(kStayWith, {kind, app, why});
}

std::string cancel()
{
    return text(kCancel);
}

std::string stopUsingButton()
{
    return text(kStopUsingButton);
}

std::string noRuleMatches()
{
    return text(kNoRuleMatches);
}

std::string fallbackDetail()
{
    return text(kFallbackDetail);
}

std::string openInFallback()
{
    return text(kOpenInFallback);
}

std::string openInOneApp()
{
    return text(kOpenInOneApp);
}

std::string showThePicker()
{
    return text(kShowThePicker);
}

std::string fallbackBrowser()
{
    return text(kFallbackBrowser);
}

std::string fallbackApp()
{
    return text(kFallbackApp);
}

std::string safetyNetName(std::string_view app)
{
    return format(kSafetyNetName, {app});
}

std::string theUsualApp()
{
    return text(kTheUsualApp);
}

std::string browsersHeader()
{
    return text(kBrowsersHeader);
}

std::string profilesNote(std::string_view app)
{
    return format(kProfilesNote, {app});
}

std::string browsersFooter()
{
    return text(kBrowsersFooter);
}

std::string inThePicker()
{
    return text(kInThePicker);
}

std::string inPickerCount(long long shown, long long all)
{
    return format(kInPickerCount, {shown, all});
}

std::string showInPicker()
{
    return text(kShowInPicker);
}

std::string showInPickerOf(std::string_view label)
{
    return format(kShowInPickerOf, {label});
}

std::string strayCopy()
{
    return text(kStrayCopy);
}

std::string findProfiles()
{
    return text(kFindProfiles);
}

std::string findProfilesOf(std::string_view browser)
{
    return format(kFindProfilesOf, {browser});
}

std::string addProfile()
{
    return text(kAddProfile);
}

std::string showAll()
{
    return text(kShowAll);
}

std::string hideAll()
{
    return text(kHideAll);
}

std::string showAllProfiles(std::string_view browser)
{
    return format(kShowAllProfiles, {browser});
}

std::string hideAllProfiles(std::string_view browser)
{
    return format(kHideAllProfiles, {browser});
}

std::string chooseFolder()
{
    return text(kChooseFolder);
}

std::string chooseFolderHelp(std::string_view browser)
{
    return format(kChooseFolderHelp, {browser});
}

std::string removeProfile()
{
    return text(kRemoveProfile);
}

std::string addProfileTitle(std::string_view browser)
{
    return format(kAddProfileTitle, {browser});
}

std::string profileName()
{
    return text(kProfileName);
}

std::string profileFolder()
{
    return text(kProfileFolder);
}

std::string nameToShow()
{
    return text(kNameToShow);
}

std::string addChromiumHow(std::string_view browser)
{
    return format(kAddChromiumHow, {browser});
}

std::string addFirefoxHow()
{
    return text(kAddFirefoxHow);
}

std::string addSafariHow()
{
    return text(kAddSafariHow);
}

std::string add()
{
    return text(kAdd);
}

std::string choose()
{
    return text(kChoose);
}

std::string chooseFolderMessage(std::string_view browser, std::string_view app)
{
    return format(kChooseFolderMessage, {app, browser});
}

std::string noProfileListYet(std::string_view browser)
{
    return format(kNoProfileListYet, {browser});
}

std::string profilesRefused(std::string_view browser, std::string_view app)
{
    return format(kProfilesRefused, {app, browser});
}

std::string folderHasNoProfiles(std::string_view browser, std::string_view folder)
{
    return format(kFolderHasNoProfiles, {browser, folder});
}

std::string otherLinksHeader()
{
    return text(kOtherLinksHeader);
}

std::string filesHow(std::string_view app)
{
    return format(kFilesHow, {app, app});
}

std::string handledBy(std::string_view app)
{
    return format(kHandledBy, {app});
}

std::string noApp()
{
    return text(kNoApp);
}

std::string useBrantle(std::string_view app)
{
    return format(kUseBrantle, {app});
}

std::string useBrantleFor(std::string_view app, std::string_view kind)
{
    return format(kUseBrantleFor, {app, kind});
}

std::string sendLinksHeader()
{
    return text(kSendLinksHeader);
}

std::string clipboardShortcut()
{
    return text(kClipboardShortcut);
}

std::string clipboardShortcutDetail()
{
    return text(kClipboardShortcutDetail);
}

std::string shareMenu()
{
    return text(kShareMenu);
}

std::string shortcutRefused(std::string_view app)
{
    return format(kShortcutRefused, {app});
}

std::string heldKeysX11Only()
{
    return text(kHeldKeysX11Only);
}

std::string keyRuleCantFire()
{
    return text(kKeyRuleCantFire);
}

std::string shareMenuDetail(std::string_view app)
{
    return format(kShareMenuDetail, {app});
}

std::string safariExtension()
{
    return text(kSafariExtension);
}

std::string safariExtensionDetail(std::string_view app)
{
    return format(kSafariExtensionDetail, {app});
}

std::string openSafari()
{
    return text(kOpenSafari);
}

std::string openExtensionsSettings()
{
    return text(kOpenExtensionsSettings);
}

std::string browserExtension()
{
    return text(kBrowserExtension);
}

std::string browserExtensionDetail(std::string_view app)
{
    return format(kBrowserExtensionDetail, {app});
}

std::string showInFinder()
{
    return text(kShowInFinder);
}

std::string widgetAndShortcuts()
{
    return text(kWidgetAndShortcuts);
}

std::string widgetDetail(std::string_view app)
{
    return format(kWidgetDetail, {app});
}

std::string shortcutsDetail(std::string_view app)
{
    return format(kShortcutsDetail, {app, app});
}

} // namespace brantle::Words
