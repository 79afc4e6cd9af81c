// The rules tab's and the rule editor's texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> rulesEntries();

/// "Rules"
std::string rulesHeader();
/// "Checked from the top. The first rule that matches decides. Remember in the picker adds a rule here."
std::string rulesFooter();
/// "No rules. Every link uses the fallback."
std::string noRules();
/// "Add Rule…"
std::string addRule();
/// "Search rules"
std::string searchRules();
/// "<n> of <n> rules"
std::string rulesShown(long long shown, long long all);
/// "Reset Rules"
std::string resetRules();
/// "Meeting links"
std::string meetingHeader();
/// "<…> links open in the app"
std::string meetingRule(std::string_view preset);
/// "Meeting links go straight to <…>, not a browser tab first."
std::string meetingRuleDetail(std::string_view app);
/// "Test a link"
std::string testHeader();
/// "Link"
std::string testField();
/// "Paste a link, like https://example.com/page."
std::string notALink();
/// "Shows which rule matches and where the link would go. Opens nothing."
std::string testFooter();
/// "Would open in <…>"
std::string wouldGo(std::string_view destination);
/// "Opens as <…>"
std::string opensAs(std::string_view link);
/// "Rule <n>"
std::string ruleNumber(long long position);
/// "Rule <n> on"
std::string ruleOnOf(long long position);
/// "Edit rule <n>"
std::string editRule(long long position);
/// "Edit…"
std::string edit();
/// "Duplicate rule <n>"
std::string duplicateRule(long long position);
/// "Delete rule <n>"
std::string deleteRule(long long position);
/// "Move up"
std::string moveUp();
/// "Move down"
std::string moveDown();
/// "Move up. Option-click to move to the top."
std::string moveUpHelp();
/// "Move down. Option-click to move to the bottom."
std::string moveDownHelp();
/// "Move to Top"
std::string moveToTop();
/// "Move to Bottom"
std::string moveToBottom();
/// "Duplicate"
std::string duplicate();
/// "Delete"
std::string deleteTitle();
/// "Rule <n> deleted."
std::string ruleDeleted(long long position);
/// "When a link"
std::string whenALink();
/// "Kind of link"
std::string kindOfLink();
/// "Goes to"
std::string goesTo();
/// "Hosts, separated by commas. Start with *. to include every subdomain."
std::string goesToDetail();
/// "Path starts with"
std::string pathStarts();
/// "Contains the text"
std::string containsText();
/// "for example /checkout"
std::string containsExample();
/// "File extensions"
std::string fileTypes();
/// "Files reach Brantle from Finder's Open With menu. Leave the list empty for any file."
std::string filesDetail();
/// "Comes from"
std::string comesFrom();
/// "Any app"
std::string anyApp();
/// "Links never come from <source> on this computer, so that source never matches."
std::string sourceNeverSeen(std::string_view source);
/// "This desktop never reports <key> as held, so this rule never runs. Click it to drop it."
std::string keyNeverSeen(std::string_view key);
/// "Add…"
std::string addSource();
/// "Keys held"
std::string keysHeld();
/// "Then it"
std::string thenIt();
/// "Then"
std::string destination();
/// "Opens in"
std::string opensInApp();
/// "Runs a script"
std::string runsScript();
/// "Shows the picker"
std::string showsPicker();
/// "Open in"
std::string openIn();
/// "Private window"
std::string privateWindow();
/// "Open behind other windows"
std::string background();
/// "Safari's profile and private windows need Accessibility, so <…> can use Safari's File menu."
std::string safariNeedsAccess(std::string_view app);
/// "Choose an App…"
std::string chooseApp();
/// "Not an app"
std::string otherRoutes();
/// "Open now"
std::string runningApps();
/// "Script"
std::string script();
/// "Gets the link as $1. Brantle starts it and doesn't wait for it to finish."
std::string scriptDetail();
/// "Choose…"
std::string chooseScript();
/// "Choose a script. It gets the link as its first argument."
std::string chooseScriptMessage();
/// "Change the link first (optional)"
std::string changeLinkHeader();
/// "Find"
std::string find();
/// "Replace with"
std::string replaceWith();
/// "A regular expression, with $1 for a group. The link opens changed. Leave Find empty to keep it as it is."
std::string changeLinkDetail();
/// "That pattern can't be read. Check the brackets and backslashes."
std::string badPattern();
/// "This rule matches every web link. Rules under it never run."
std::string matchesEveryLink();
/// "Save"
std::string save();
/// "With <keys> held, rule <n> would decide, but it can't fire here: held keys work only in X11 sessions on this
/// desktop."
std::string keyRuleWouldDecide(std::string_view keys, long long position);
/// "This rule can't fire in this session. Save keeps it for X11 sessions."
std::string keyRuleSaveNote();

} // namespace brantle::Words
