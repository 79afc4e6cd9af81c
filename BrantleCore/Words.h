// The interface texts: keyed entries with English defaults, and the picker, tray, card and notice texts.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "GantrixKit/Localizer.h"

namespace gantrix
{
class Bundle;
}

/// The routing core's table of interface texts: each a key with an English default, looked up at each call.
namespace brantle::Words
{

/// One keyed text: its key and its English default ("%@" stands for a text, "%lld" for a whole number).
struct Entry {
    std::string_view key;
    std::string_view english;

    bool operator==(const Entry &) const = default;
};

/// The core's resource bundle ("BrantleCore_BrantleCore.bundle"), found once per process; stops the process
/// with "unable to find bundle named BrantleCore_BrantleCore" when it is missing.
const gantrix::Bundle &bundle();

/// The text of `entry` in the current language, or its English default; placeholders are left as they are.
std::string text(const Entry &entry);
/// The text of `entry` with its placeholders filled in order of appearance.
std::string format(const Entry &entry, std::initializer_list<gantrix::FormatArg> args);

/// Every keyed text of the picker, menu-bar panel, default-browser card, notices and settings title.
std::span<const Entry *const> interfaceEntries();

// Link picker
/// "No other app on this Mac opens this."
std::string pickerNothing();
/// "Copy the link and open nothing (Command-C)"
std::string copyLinkHelp();
/// "Opening <label of the chosen browser or profile>"
std::string pickerOpening(std::string_view label);
/// "Copy Link"
std::string copyLink();
/// "Remember for <host>"
std::string rememberFor(std::string_view host);
/// The picker's key help line.
std::string pickerKeys();
/// "to"
std::string keysTo();
/// "private"
std::string keysPrivate();
/// "or a letter"
std::string keysOrLetter();
/// "open"
std::string keysOpen();
/// "Press <number>"
std::string pressNumber(long long number);

// Menu-bar item and panel
/// "<app> isn't your default browser"
std::string notDefaultTip(std::string_view app);
/// "LAST LINKS"
std::string lastLinks();
/// The empty history's line.
std::string historyEmpty();
/// The line shown when the history is switched off.
std::string historyOff();
/// Why the picker closed without opening its link: a click elsewhere.
std::string notOpened();
/// "Paused: every link goes straight to <browser>."
std::string pausedBanner(std::string_view browser);
/// The paused banner when no browser takes the links: "Paused: no other browser is installed, ..."
std::string pausedNowhere();
/// The on/off switch's help.
std::string switchHelp();
/// "Paused"
std::string statePaused();
/// "Settings…"
std::string settingsEllipsis();
/// "Clear"
std::string clear();
/// "Quit <app>"
std::string quit(std::string_view app);
/// "From <source>, to <destination>"
std::string fromTo(std::string_view source, std::string_view destination);
/// "<reason>. Remembered as rule <position>."
std::string rememberedAs(std::string_view reason, long long rule);
/// "Make a Rule for <host>…"
std::string makeRuleFor(std::string_view host);

// Default-browser card
/// "Make Default"
std::string makeDefault();
/// "Give Back to <app>"
std::string giveBack(std::string_view app);
/// "Every link you click comes here first."
std::string isDefaultDetail();
/// "No browser"
std::string noBrowser();
/// "<app> is your default browser" (this application)
std::string isDefault(std::string_view app);
/// "<browser> is your default browser" (another browser, or `noBrowser()`)
std::string otherIsDefault(std::string_view browser);
/// "Links skip <app> until it's the default browser."
std::string notDefaultDetail(std::string_view app);

// Lost-default notice
/// "<app> took over web links"
std::string lostTitle(std::string_view app);
/// "Another app"
std::string anotherApp();
/// "Links now skip <app>. Ask again to send them through your rules."
std::string lostDetail(std::string_view app);
/// "Ask Again"
std::string askAgain();
/// "Not Now"
std::string notNow();
/// "Don't say this again"
std::string dontSayAgain();

// Accessibility window
/// "Let <app> use Safari's File menu"
std::string accessTitle(std::string_view app);
/// Why the Accessibility permission is needed; the app's name fills both places.
std::string accessWhy(std::string_view app);
/// "Done"
std::string done();

// Settings window title and texts no screen shows
/// "Settings…"
std::string settings();
/// "None chosen"
std::string noScript();
/// "Send every link straight to the fallback browser"
std::string pauseHelp();
/// "On"
std::string ruleOn();

/// "1 rule replaced by the starter rule." for 1, else "<count> rules replaced by the starter rule.".
std::string rulesReset(long long count);
/// Same as `rulesReset`.
inline std::string ruleReset(long long count)
{
    return rulesReset(count);
}

/// Why the link on the clipboard was not opened: "Not opened: the clipboard is empty".
std::string clipboardEmpty();
/// "Not opened: the clipboard holds no web or email link"
std::string clipboardNoLink();
/// "Not opened: the clipboard can't be read on this desktop"
std::string clipboardUnreadable();

} // namespace brantle::Words
