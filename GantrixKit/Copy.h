// The kit's table of user-facing texts, grouped by area, each with its English default.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/ListSelection.h"
#include "GantrixKit/Localizer.h"

namespace gantrix
{

class Bundle;
struct Permission;
struct Product;

/// The kit's table of user-facing texts: each getter looks its dotted key up afresh in the kit's resource bundle,
/// for the user's language, and falls back to its English default.
namespace Copy
{

/// The text of `key` in the kit's bundle, else `englishDefault`.
std::string text(std::string_view key, std::string_view englishDefault);
/// The text of `key` (or `englishDefault`) with its "%@" and "%lld" placeholders filled in order.
std::string format(std::string_view key, std::string_view englishDefault, std::initializer_list<FormatArg> args);
/// The kit's resource bundle that every lookup uses, found once.
const Bundle &bundle();

/// "On".
std::string on();
/// "Off".
std::string off();
/// "Step <step> of <count>".
std::string stepOf(std::int64_t step, std::int64_t count);

/// Texts of the general and about tabs of a settings window.
namespace Settings
{
/// "General".
std::string tabGeneral();
/// "About".
std::string tabAbout();
/// "Open at login".
std::string openAtLogin();
/// The hint that the login item waits for the user's approval.
std::string needsApproval();
/// The button that opens the login-item settings.
std::string openLoginItems();
/// The line shown when the login item could not be changed.
std::string loginFailed();
/// "Updates".
std::string updates();
/// "Checks once a day and asks before installing."
std::string updatesDetail();
/// "Updates aren't set up in this build yet."
std::string updatesNotSetUp();
/// "Check for Updates".
std::string checkForUpdates();
/// "Version <version>".
std::string version(std::string_view versionText);
/// The privacy line naming the product.
std::string privacy(const Product &product);
/// The fixed line naming the maker; the same in every language.
std::string seller();
/// "<name> on the web".
std::string siteLink(const Product &product);
/// "<name> support", the support mail's subject; the same in every language.
std::string supportSubject(const Product &product);
/// "Questions? Write to <address>."
std::string supportLine(std::string_view email);
/// "Other apps in <suite>".
std::string otherApps(const Product &product);
/// "Get them all in <suite>".
std::string getAllInQuib(const Product &product);
/// "Download".
std::string download();
} // namespace Settings

/// Texts of a permission step and its monitor.
namespace Permission
{
/// "Go to <pane path>."
std::string goTo(const gantrix::Permission &permission);
/// Where the permission is switched on: key "permission.pane.<id>", the pane names joined with " > " by default.
std::string pane(const gantrix::Permission &permission);
/// "Turn on <name> in the list."
std::string turnOn(const Product &product);
/// What to do when the product is not in the list.
std::string notListed(const Product &product);
/// What to do when the switch is on but the product does not see it.
std::string stuck(const Product &product);
/// As `stuck`, removing the product and adding it again.
std::string stuckAddAgain(const Product &product);
/// The button that opens the settings.
std::string openSettings();
/// "Allow <short name> again".
std::string againTitle(const gantrix::Permission &permission);
/// Why a permission granted before is asked for again.
std::string againDetail(const gantrix::Permission &permission, const Product &product);
/// "Quit and Reopen".
std::string quitAndReopen();
/// "Waiting for the switch".
std::string waiting();
/// "Turned on".
std::string granted();
/// The last name of the permission's pane path, or its identifier when the path is empty; not looked up.
std::string name(const gantrix::Permission &permission);
/// The permission's short name: "Screen Recording", "Accessibility", "Full Disk Access", else `name`.
std::string shortName(const gantrix::Permission &permission);
} // namespace Permission

/// Texts of the shortcut field.
namespace Shortcuts
{
/// "Type the keys".
std::string recording();
/// "Not set".
std::string notSet();
/// The hint that a shortcut needs a modifier key.
std::string needsModifier();
/// "Clear shortcut".
std::string clear();
/// How to use the shortcut field.
std::string help();
/// "Also set for <names as a list>."
std::string sameAs(const std::vector<std::string> &actionNames);
/// The line shown when the system uses the same keys.
std::string system();
} // namespace Shortcuts

/// Texts of tick boxes and selectable lists.
namespace Ticks
{
/// "Ticked", "Not ticked" or "Some ticked".
std::string state(TickState tickState);
/// "<ticked> of <total> ticked", followed by ", <size>" when a size text is given.
std::string count(std::int64_t ticked, std::int64_t of, const std::optional<std::string> &size = std::nullopt);
/// "<count> selected".
std::string selected(std::int64_t count);
/// "Tick All Shown".
std::string tickAllShown();
/// "Untick All".
std::string untickAll();
/// "Untick All Shown".
std::string untickAllShown();
} // namespace Ticks

/// Texts of the confirm, undo and busy pieces.
namespace Doing
{
/// "Cancel".
std::string cancel();
/// "Undo".
std::string undo();
/// "Stop".
std::string stop();
/// The button that shows an item in the file manager.
std::string showFolder(std::string_view itemName);
} // namespace Doing

/// Texts of a tool flow.
namespace Flow
{
/// "<percent> done".
std::string busy(std::int64_t wholePercent);
/// "In progress".
std::string working();
/// "Skipped: <count>".
std::string skipped(std::int64_t count);
/// "Copy".
std::string copy();
/// "Put Back".
std::string putBack();
/// "Changed your mind?"
std::string changedMind();
} // namespace Flow

/// Texts of tool rows.
namespace Tools
{
/// "More".
std::string more();
/// The names as a list in the formatting locale ("a, b, and c"); not looked up.
std::string holds(const std::vector<std::string> &names);
} // namespace Tools

/// Texts of the menu-bar item.
namespace MenuBar
{
/// "<name>, paused" when paused, else "<name>, needs attention".
std::string marked(std::string_view appName, bool paused);
/// "Show in the menu bar".
std::string showIcon();
/// How to get back to the item while its icon is hidden.
std::string showIconDetail(std::string_view appName);
} // namespace MenuBar

/// Texts of the find field.
namespace Find
{
/// "Search".
std::string prompt();
/// "Nothing matches".
std::string nothingMatches();
/// "Try fewer letters, or clear the search to see every row."
std::string nothingMatchesLine();
/// "Clear Search".
std::string clearSearch();
/// "<shown> shown" when every row is shown, else "<shown> of <total> shown".
std::string shown(std::int64_t shownCount, std::int64_t of);
} // namespace Find

/// Texts of text fields.
namespace Fields
{
/// "Clear <field>": the clear button of the field named `field`.
std::string clear(std::string_view field);
} // namespace Fields

/// Texts of the standard main menu.
namespace Menus
{
/// "Settings…".
std::string settings();
/// "Quit <name>".
std::string quit(std::string_view appName);
/// "Edit".
std::string edit();
/// "Undo".
std::string undo();
/// "Redo".
std::string redo();
/// "Cut".
std::string cut();
/// "Copy".
std::string copy();
/// "Paste".
std::string paste();
/// "Select All".
std::string selectAll();
/// "Find".
std::string find();
/// "Window".
std::string window();
/// "Minimize".
std::string minimize();
/// "Close".
std::string close();
/// "Help".
std::string help();
/// "<name> Help".
std::string helpFor(std::string_view appName);
} // namespace Menus

/// Key words for shortcuts.
namespace Keys
{
/// The word for the Control modifier.
std::string control();
/// The word for the Option modifier.
std::string option();
/// "Shift".
std::string shift();
/// The word for the Command modifier.
std::string command();
/// The spoken name of a named key by its virtual key code ("Return", "Left Arrow"); absent for other keys.
std::optional<std::string> name(int keyCode);
/// The shown name of a named key by its virtual key code (a symbol such as "\u2190", or "Space"); absent for other
/// keys.
std::optional<std::string> symbol(int keyCode);
/// The shown name of the Control modifier ("\u2303").
std::string controlSymbol();
/// The shown name of the Option modifier ("\u2325").
std::string optionSymbol();
/// The shown name of the Shift modifier ("\u21E7").
std::string shiftSymbol();
/// The shown name of the Command modifier ("\u2318").
std::string commandSymbol();
/// The order of the shown modifiers, their names between blanks ("control option shift command").
std::string symbolOrder();
/// What stands between the shown modifiers and the key ("" in the symbols' own form).
std::string symbolSeparator();
} // namespace Keys

/// Texts of the support-report sheet.
namespace Diagnostics
{
/// "Send a report".
std::string button();
/// What the report mail carries and leaves out.
std::string caption(std::string_view email, const Product &product);
/// "Report for support".
std::string title();
/// "This is everything the email carries. Nothing is sent until you send it."
std::string lead();
/// The button that opens the report in the mail program.
std::string openInMail();
/// "Copy".
std::string copy();
/// "Cancel".
std::string cancel();
/// "<app> report <version> (<build>)"; the same in every language.
std::string subject(std::string_view app, std::string_view version, std::string_view build);
/// The report's last line, naming the app and the number of log lines kept.
std::string footer(std::string_view app);
/// The report's key of the operating system's version ("macOS").
std::string systemField();
/// The report's key of the computer's model ("Mac").
std::string computerField();
} // namespace Diagnostics

/// Why the desktop did not take a default application or an entry: the desktop layer's own reasons, in the user's
/// words.
namespace Desktop
{
/// "the desktop still opens <scheme> links with <app>", with the list file that overrides the choice when known.
std::string stillOpens(std::string_view scheme, std::string_view app, std::optional<std::string_view> overridingList);
/// "no application": who opens the links when nobody does.
std::string noApplication();
/// "not a URL scheme: <scheme>".
std::string notAScheme(std::string_view scheme);
/// "no application at <desktop file>".
std::string noApplicationAt(std::string_view desktopFile);
/// "cannot read <file>: <why>".
std::string cannotRead(std::string_view file, std::string_view why);
/// "cannot write <file>: <why>".
std::string cannotWrite(std::string_view file, std::string_view why);
/// "unknown error": a failure the desktop gave no reason for.
std::string unknownError();
/// "not a desktop-file ID: <id>".
std::string notADesktopId(std::string_view desktopId);
/// "cannot refresh the desktop database of <folder>: <why>".
std::string cannotRefreshDatabase(std::string_view folder, std::string_view why);
/// "it failed": a helper program that ended in failure without a word.
std::string programFailed();
} // namespace Desktop

} // namespace Copy

} // namespace gantrix
