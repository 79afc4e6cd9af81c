// The rules tab's and the rule editor's texts.
#include "BrantleCore/WordsRules.h"

#include <array>

namespace brantle::Words
{

namespace
{

constexpr Entry kRulesHeader{"ui.rulesHeader", "Rules"};
constexpr Entry kRulesFooter{"ui.rulesFooter",
    "Checked from the top. The first rule that matches decides. Remember in the picker adds a rule here."};
constexpr Entry kNoRules{"ui.noRules", "No rules. Every link uses the fallback."};
constexpr Entry kAddRule{"ui.addRule", "Add Rule…"};
constexpr Entry kSearchRules{"ui.searchRules", "Search rules"};
constexpr Entry kRulesShown{"ui.rulesShown", "%lld of %lld rules"};
constexpr Entry kResetRules{"ui.resetRules", "Reset Rules"};
constexpr Entry kMeetingHeader{"ui.meetingHeader", "Meeting links"};
constexpr Entry kMeetingRule{"ui.meetingRule", "%@ links open in the app"};
constexpr Entry kMeetingRuleDetail{"ui.meetingRuleDetail", "Meeting links go straight to %@, not a browser tab first."};
constexpr Entry kTestHeader{"ui.testHeader", "Test a link"};
constexpr Entry kTestField{"ui.testField", "Link"};
constexpr Entry kNotALink{"ui.notALink", "Paste a link, like https://example.com/page."};
constexpr Entry kTestFooter{"ui.testFooter", "Shows which rule matches and where the link would go. Opens nothing."};
constexpr Entry kWouldGo{"ui.wouldGo", "Would open in %@"};
constexpr Entry kOpensAs{"ui.opensAs", "Opens as %@"};
constexpr Entry kRuleNumber{"ui.ruleNumber", "Rule %lld"};
constexpr Entry kRuleOnOf{"ui.ruleOnOf", "Rule %lld on"};
constexpr Entry kEditRule{"ui.editRule", "Edit rule %lld"};
constexpr Entry kEdit{"ui.edit", "Edit…"};
constexpr Entry kDuplicateRule{"ui.duplicateRule", "Duplicate rule %lld"};
constexpr Entry kDeleteRule{"ui.deleteRule", "Delete rule %lld"};
constexpr Entry kMoveUp{"ui.moveUp", "Move up"};
constexpr Entry kMoveDown{"ui.moveDown", "Move down"};
constexpr Entry kMoveUpHelp{"ui.moveUpHelp", "Move up. Option-click to move to the top."};
constexpr Entry kMoveDownHelp{"ui.moveDownHelp", "Move down. Option-click to move to the bottom."};
constexpr Entry kMoveToTop{"ui.moveToTop", "Move to Top"};
constexpr Entry kMoveToBottom{"ui.moveToBottom", "Move to Bottom"};
constexpr Entry kDuplicate{"ui.duplicate", "Duplicate"};
constexpr Entry kDeleteTitle{"ui.delete", "Delete"};
constexpr Entry kRuleDeleted{"ui.ruleDeleted", "Rule %lld deleted."};
constexpr Entry kWhenALink{"ui.whenALink", "When a link"};
constexpr Entry kKindOfLink{"ui.kindOfLink", "Kind of link"};
constexpr Entry kGoesTo{"ui.goesTo", "Goes to"};
constexpr Entry kGoesToDetail{"ui.goesToDetail",
    "Hosts, separated by commas. Start with *. to include every subdomain."};
constexpr Entry kPathStarts{"ui.pathStarts", "Path starts with"};
constexpr Entry kContainsText{"ui.containsText", "Contains the text"};
constexpr Entry kContainsExample{"ui.containsExample", "for example /checkout"};
constexpr Entry kFileTypes{"ui.fileTypes", "File extensions"};
constexpr Entry kFilesDetail{"ui.filesDetail",
    "Files reach Brantle from Finder's Open With menu. Leave the list empty for any file."};
constexpr Entry kComesFrom{"ui.comesFrom", "Comes from"};
constexpr Entry kAnyApp{"ui.anyApp", "Any app"};
constexpr Entry kAddSource{"ui.addSource", "Add…"};
constexpr Entry kKeysHeld{"ui.keysHeld", "Keys held"};
constexpr Entry kThenIt{"ui.thenIt", "Then it"};
constexpr Entry kDestination{"ui.destination", "Then"};
constexpr Entry kOpensInApp{"ui.opensInApp", "Opens in"};
constexpr Entry kRunsScript{"ui.runsScript", "Runs a script"};
constexpr Entry kShowsPicker{"ui.showsPicker", "Shows the picker"};
constexpr Entry kOpenIn{"ui.openIn", "Open in"};
constexpr Entry kPrivateWindow{"ui.privateWindow", "Private window"};
constexpr Entry kBackground{"ui.background", "Open behind other windows"};
constexpr Entry kSafariNeedsAccess{"ui.safariNeedsAccess",
    "Safari's profile and private windows need Accessibility, so %@ can use Safari's File menu."};
constexpr Entry kSourceNeverSeen{"ui.sourceNeverSeen",
    "Links never come from %@ on this computer, so that source never matches."};
constexpr Entry kKeyNeverSeen{"ui.keyNeverSeen",
    "This desktop never reports %@ as held, so this rule never runs. Click it to drop it."};
constexpr Entry kChooseApp{"ui.chooseApp", "Choose an App…"};
constexpr Entry kOtherRoutes{"ui.otherRoutes", "Not an app"};
constexpr Entry kRunningApps{"ui.runningApps", "Open now"};
constexpr Entry kScript{"ui.script", "Script"};
constexpr Entry kScriptDetail{"ui.scriptDetail",
    "Gets the link as $1. Brantle starts it and doesn't wait for it to finish."};
constexpr Entry kChooseScript{"ui.chooseScript", "Choose…"};
constexpr Entry kChooseScriptMessage{"ui.chooseScriptMessage",
    "Choose a script. It gets the link as its first argument."};
constexpr Entry kChangeLinkHeader{"ui.changeLinkHeader", "Change the link first (optional)"};
constexpr Entry kFind{"ui.find", "Find"};
constexpr Entry kReplaceWith{"ui.replaceWith", "Replace with"};
constexpr Entry kChangeLinkDetail{"ui.changeLinkDetail",
    "A regular expression, with $1 for a group. The link opens changed. Leave Find empty to keep it as it is."};
constexpr Entry kBadPattern{"ui.badPattern", "That pattern can't be read. Check the brackets and backslashes."};
constexpr Entry kMatchesEveryLink{"ui.matchesEveryLink", "This rule matches every web link. Rules under it never run."};
constexpr Entry kSave{"ui.save", "Save"};
constexpr Entry kKeyRuleWouldDecide{"ui.keyRuleWouldDecide",
    "With %@ held, rule %lld would decide, but it can't fire here: held keys work only in X11 sessions on this "
    "desktop."};
constexpr Entry kKeyRuleSaveNote{"ui.keyRuleSaveNote",
    "This rule can't fire in this session. Save keeps it for X11 sessions."};

constexpr std::array kEntries{
    &kRulesHeader,
    &kRulesFooter,
    &kNoRules,
    &kAddRule,
    &kSearchRules,
    &kRulesShown,
    &kResetRules,
    &kMeetingHeader,
    &kMeetingRule,
    &kMeetingRuleDetail,
    &kTestHeader,
    &kTestField,
    &kNotALink,
    &kTestFooter,
    &kWouldGo,
    &kOpensAs,
    &kRuleNumber,
    &kRuleOnOf,
    &kEditRule,
    &kEdit,
    &kDuplicateRule,
    &kDeleteRule,
    &kMoveUp,
    &kMoveDown,
    &kMoveUpHelp,
    &kMoveDownHelp,
    &kMoveToTop,
    &kMoveToBottom,
    &kDuplicate,
    &kDeleteTitle,
    &kRuleDeleted,
    &kWhenALink,
    &kKindOfLink,
    &kGoesTo,
    &kGoesToDetail,
    &kPathStarts,
    &kContainsText,
    &kContainsExample,
    &kFileTypes,
    &kFilesDetail,
    &kComesFrom,
    &kAnyApp,
    &kAddSource,
    &kKeysHeld,
    &kThenIt,
    &kDestination,
    &kOpensInApp,
    &kRunsScript,
    &kShowsPicker,
    &kOpenIn,
    &kPrivateWindow,
    &kBackground,
    &kSafariNeedsAccess,
    &kSourceNeverSeen,
    &kKeyNeverSeen,
    &kChooseApp,
    &kOtherRoutes,
    &kRunningApps,
    &kScript,
    &kScriptDetail,
    &kChooseScript,
    &kChooseScriptMessage,
    &kChangeLinkHeader,
    &kFind,
    &kReplaceWith,
    &kChangeLinkDetail,
    &kBadPattern,
    &kMatchesEveryLink,
    &kSave,
    &kKeyRuleWouldDecide,
    &kKeyRuleSaveNote,
};

} // namespace

std::span<const Entry *const> rulesEntries()
{
    return kEntries;
}

std::string rulesHeader()
{
    return text(kRulesHeader);
}

std::string rulesFooter()
{
    return text(kRulesFooter);
}

std::string noRules()
{
    return text(kNoRules);
}

std::string addRule()
{
    return text(kAddRule);
}

std::string searchRules()
{
    return text(kSearchRules);
}

std::string rulesShown(long long shown, long long all)
{
    return format(kRulesShown, {shown, all});
}

std::string resetRules()
{
    return text(kResetRules);
}

std::string meetingHeader()
{
    return text(kMeetingHeader);
}

std::string meetingRule(std::string_view preset)
{
    return format(kMeetingRule, {preset});
}

std::string meetingRuleDetail(std::string_view app)
{
    return format(kMeetingRuleDetail, {app});
}

std::string testHeader()
{
    return text(kTestHeader);
}

std::string testField()
{
    return text(kTestField);
}

std::string notALink()
{
    return text(kNotALink);
}

std::string testFooter()
{
    return text(kTestFooter);
}

std::string wouldGo(std::string_view destination)
{
    return format(kWouldGo, {destination});
}

std::string opensAs(std::string_view link)
{
    return format(kOpensAs, {link});
}

std::string ruleNumber(long long position)
{
    return format(kRuleNumber, {position});
}

std::string ruleOnOf(long long position)
{
    return format(kRuleOnOf, {position});
}

std::string editRule(long long position)
{
    return format(kEditRule, {position});
}

std::string edit()
{
    return text(kEdit);
}

std::string duplicateRule(long long position)
{
    return format(kDuplicateRule, {position});
}

std::string deleteRule(long long position)
{
    return format(kDeleteRule, {position});
}

std::string moveUp()
{
    return text(kMoveUp);
}

std::string moveDown()
{
    return text(kMoveDown);
}

std::string moveUpHelp()
{
    return text(kMoveUpHelp);
}

std::string moveDownHelp()
{
    return text(kMoveDownHelp);
}

std::string moveToTop()
{
    return text(kMoveToTop);
}

std::string moveToBottom()
{
    return text(kMoveToBottom);
}

std::string duplicate()
{
    return text(kDuplicate);
}

std::string deleteTitle()
{
    return text(kDeleteTitle);
}

std::string ruleDeleted(long long position)
{
    return format(kRuleDeleted, {position});
}

std::string whenALink()
{
    return text(kWhenALink);
}

std::string kindOfLink()
{
    return text(kKindOfLink);
}

std::string goesTo()
{
    return text(kGoesTo);
}

std::string goesToDetail()
{
    return text(kGoesToDetail);
}

std::string pathStarts()
{
    return text(kPathStarts);
}

std::string containsText()
{
    return text(kContainsText);
}

std::string containsExample()
{
    return text(kContainsExample);
}

std::string fileTypes()
{
    return text(kFileTypes);
}

std::string filesDetail()
{
    return text(kFilesDetail);
}

std::string comesFrom()
{
    return text(kComesFrom);
}

std::string sourceNeverSeen(std::string_view source)
{
    return format(kSourceNeverSeen, {source});
}

std::string keyNeverSeen(std::string_view key)
{
    return format(kKeyNeverSeen, {key});
}

std::string anyApp()
{
    return text(kAnyApp);
}

std::string addSource()
{
    return text(kAddSource);
}

std::string keysHeld()
{
    return text(kKeysHeld);
}

std::string thenIt()
{
    return text(kThenIt);
}

std::string destination()
{
    return text(kDestination);
}

std::string opensInApp()
{
    return text(kOpensInApp);
}

std::string runsScript()
{
    return text(kRunsScript);
}

std::string showsPicker()
{
    return text(kShowsPicker);
}

std::string openIn()
{
    return text(kOpenIn);
}

std::string privateWindow()
{
    return text(kPrivateWindow);
}

std::string background()
{
    return text(kBackground);
}

std::string safariNeedsAccess(std::string_view app)
{
    return format(kSafariNeedsAccess, {app});
}

std::string chooseApp()
{
    return text(kChooseApp);
}

std::string otherRoutes()
{
    return text(kOtherRoutes);
}

std::string runningApps()
{
    return text(kRunningApps);
}

std::string script()
{
    return text(kScript);
}

std::string scriptDetail()
{
    return text(kScriptDetail);
}

std::string chooseScript()
{
    return text(kChooseScript);
}

std::string chooseScriptMessage()
{
    return text(kChooseScriptMessage);
}

std::string changeLinkHeader()
{
    return text(kChangeLinkHeader);
}

std::string find()
{
    return text(kFind);
}

std::string replaceWith()
{
    return text(kReplaceWith);
}

std::string changeLinkDetail()
{
    return text(kChangeLinkDetail);
}

std::string badPattern()
{
    return text(kBadPattern);
}

std::string matchesEveryLink()
{
    return text(kMatchesEveryLink);
}

std::string save()
{
    return text(kSave);
}

std::string keyRuleWouldDecide(std::string_view keys, long long position)
{
    return format(kKeyRuleWouldDecide, {keys, position});
}

std::string keyRuleSaveNote()
{
    return text(kKeyRuleSaveNote);
}

} // namespace brantle::Words
