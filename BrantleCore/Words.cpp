// The interface texts: lookup by key with English defaults, and the picker, tray, card and notice texts.
#include "BrantleCore/Words.h"

#include <array>

#include "GantrixKit/Bundle.h"

namespace brantle::Words
{

namespace
{

constexpr Entry kPickerNothing{"ui.pickerNothing", "No other app on this Mac opens this."};
constexpr Entry kCopyLinkHelp{"ui.copyLinkHelp", "Copy the link and open nothing (Command-C)"};
constexpr Entry kPickerOpening{"ui.pickerOpening", "Opening %@"};
constexpr Entry kCopyLink{"ui.copyLink", "Copy Link"};
constexpr Entry kRememberFor{"ui.rememberFor", "Remember for %@"};
constexpr Entry kPickerKeys{"ui.pickerKeys",
    "1 to 9 or a letter, Return to open, Shift for a private window, Esc to close"};
constexpr Entry kKeysTo{"ui.keysTo", "to"};
constexpr Entry kKeysPrivate{"ui.keysPrivate", "private"};
constexpr Entry kKeysOrLetter{"ui.keysOrLetter", "or a letter"};
constexpr Entry kKeysOpen{"ui.keysOpen", "open"};
constexpr Entry kPressNumber{"ui.pressNumber", "Press %lld"};

constexpr Entry kNotDefaultTip{"ui.notDefaultTip", "%@ isn't your default browser"};
constexpr Entry kLastLinks{"ui.lastLinks", "LAST LINKS"};
constexpr Entry kHistoryEmpty{"ui.historyEmpty", "No links yet. They show here with where they went and why."};
constexpr Entry kHistoryOff{"ui.historyOff", "The list of recent links is off (Settings > General)."};
constexpr Entry kNotOpenedClickedAway{"ui.notOpenedClickedAway", "Not opened: a click elsewhere closed the picker"};
constexpr Entry kPausedBanner{"ui.pausedBanner", "Paused: every link goes straight to %@."};
constexpr Entry kPausedNowhere{"ui.pausedNowhere", "Paused: no other browser is installed, so links open nowhere."};
constexpr Entry kSwitchHelp{"ui.switchHelp", "Off sends every link straight to the fallback browser"};
constexpr Entry kStatePaused{"ui.statePaused", "Paused"};
constexpr Entry kSettingsEllipsis{"ui.settingsEllipsis", "Settings\u2026"};
constexpr Entry kClear{"ui.clear", "Clear"};
constexpr Entry kQuit{"ui.quit", "Quit %@"};
constexpr Entry kFromTo{"ui.fromTo", "From %@, to %@"};
constexpr Entry kRememberedAs{"ui.rememberedAs", "%@. Remembered as rule %lld."};
constexpr Entry kMakeRuleFor{"ui.makeRuleFor", "Make a Rule for %@\u2026"};

constexpr Entry kMakeDefault{"ui.makeDefault", "Make Default"};
constexpr Entry kGiveBack{"ui.giveBack", "Give Back to %@"};
constexpr Entry kIsDefaultDetail{"ui.isDefaultDetail", "Every link you click comes here first."};
constexpr Entry kNoBrowser{"ui.noBrowser", "No browser"};
constexpr Entry kIsDefault{"ui.isDefault", "%@ is your default browser"};
constexpr Entry kOtherIsDefault{"ui.otherIsDefault", "%@ is your default browser"};
constexpr Entry kNotDefaultDetail{"ui.notDefaultDetail", "Links skip %@ until it's the default browser."};

constexpr Entry kLostTitle{"ui.lostTitle", "%@ took over web links"};
constexpr Entry kAnotherApp{"ui.anotherApp", "Another app"};
constexpr Entry kLostDetail{"ui.lostDetail", "Links now skip %@. Ask again to send them through your rules."};
constexpr Entry kAskAgain{"ui.askAgain", "Ask Again"};
constexpr Entry kNotNow{"ui.notNow", "Not Now"};
constexpr Entry kDontSayAgain{"ui.dontSayAgain", "Don't say this again"};

constexpr Entry kAccessTitle{"ui.accessTitle", "Let %@ use Safari's File menu"};
constexpr Entry kAccessWhy{"ui.accessWhy",
    "Safari can't be asked for a profile or a private window. So %@ picks it from Safari's File "
    "menu, which needs Accessibility. %@ uses it for that menu only, and only when a rule or a "
    "pick asks for it."};
constexpr Entry kDone{"ui.done", "Done"};

constexpr Entry kSettings{"ui.settings", "Settings\u2026"};
constexpr Entry kNoScript{"ui.noScript", "None chosen"};
constexpr Entry kPauseHelp{"ui.pauseHelp", "Send every link straight to the fallback browser"};
constexpr Entry kRuleOn{"ui.ruleOn", "On"};

constexpr Entry kRuleReset{"ui.ruleReset", "1 rule replaced by the starter rule."};
constexpr Entry kRulesReset{"ui.rulesReset", "%lld rules replaced by the starter rule."};
constexpr Entry kClipboardEmpty{"ui.notOpenedClipboardEmpty", "Not opened: the clipboard is empty"};
constexpr Entry kClipboardNoLink{"ui.notOpenedClipboardNoLink", "Not opened: the clipboard holds no web or email link"};
constexpr Entry kClipboardUnreadable{"ui.notOpenedClipboardUnreadable",
    "Not opened: the clipboard can't be read on this desktop"};

constexpr std::array kEntries{
    &kPickerNothing,
    &kCopyLinkHelp,
    &kPickerOpening,
    &kCopyLink,
    &kRememberFor,
    &kPickerKeys,
    &kKeysTo,
    &kKeysPrivate,
    &kKeysOrLetter,
    &kKeysOpen,
    &kPressNumber,
    &kNotDefaultTip,
    &kLastLinks,
    &kHistoryEmpty,
    &kHistoryOff,
    &kNotOpenedClickedAway,
    &kPausedBanner,
    &kPausedNowhere,
    &kSwitchHelp,
    &kStatePaused,
    &kSettingsEllipsis,
    &kClear,
    &kQuit,
    &kFromTo,
    &kRememberedAs,
    &kMakeRuleFor,
    &kMakeDefault,
    &kGiveBack,
    &kIsDefaultDetail,
    &kNoBrowser,
    &kIsDefault,
    &kOtherIsDefault,
    &kNotDefaultDetail,
    &kLostTitle,
    &kAnotherApp,
    &kLostDetail,
    &kAskAgain,
    &kNotNow,
    &kDontSayAgain,
    &kAccessTitle,
    &kAccessWhy,
    &kDone,
    &kSettings,
    &kNoScript,
    &kPauseHelp,
    &kRuleOn,
    &kRuleReset,
    &kRulesReset,
    &kClipboardEmpty,
    &kClipboardNoLink,
    &kClipboardUnreadable,
};

} // namespace

const gantrix::Bundle &bundle()
{
    static const gantrix::Bundle found = gantrix::Bundle::require("BrantleCore");
    return found;
}

std::string text(const Entry &entry)
{
    return gantrix::Localizer::text(bundle(), entry.key, entry.english);
}

std::string format(const Entry &entry, std::initializer_list<gantrix::FormatArg> args)
{
    return gantrix::Localizer::fill(text(entry), args);
}

std::span<const Entry *const> interfaceEntries()
{
    return kEntries;
}

std::string pickerNothing()
{
    return text(kPickerNothing);
}

std::string copyLinkHelp()
{
    return text(kCopyLinkHelp);
}

std::string pickerOpening(std::string_view label)
{
    return format(kPickerOpening, {label});
}

std::string copyLink()
{
    return text(kCopyLink);
}

std::string rememberFor(std::string_view host)
{
    return format(kRememberFor, {host});
}

std::string pickerKeys()
{
    return text(kPickerKeys);
}

std::string keysTo()
{
    return text(kKeysTo);
}

std::string keysPrivate()
{
    return text(kKeysPrivate);
}

std::string keysOrLetter()
{
    return text(kKeysOrLetter);
}

std::string keysOpen()
{
    return text(kKeysOpen);
}

std::string pressNumber(long long number)
{
    return format(kPressNumber, {number});
}

std::string notDefaultTip(std::string_view app)
{
    return format(kNotDefaultTip, {app});
}

std::string lastLinks()
{
    return text(kLastLinks);
}

std::string historyEmpty()
{
    return text(kHistoryEmpty);
}

std::string historyOff()
{
    return text(kHistoryOff);
}

std::string notOpened()
{
    return text(kNotOpenedClickedAway);
}

std::string pausedBanner(std::string_view browser)
{
    return format(kPausedBanner, {browser});
}

std::string pausedNowhere()
{
    return text(kPausedNowhere);
}

std::string switchHelp()
{
    return text(kSwitchHelp);
}

std::string statePaused()
{
    return text(kStatePaused);
}

std::string settingsEllipsis()
{
    return text(kSettingsEllipsis);
}

std::string clear()
{
    return text(kClear);
}

std::string quit(std::string_view app)
{
    return format(kQuit, {app});
}

std::string fromTo(std::string_view source, std::string_view destination)
{
    return format(kFromTo, {source, destination});
}

std::string rememberedAs(std::string_view reason, long long rule)
{
    return format(kRememberedAs, {reason, rule});
}

std::string makeRuleFor(std::string_view host)
{
    return format(kMakeRuleFor, {host});
}

std::string makeDefault()
{
    return text(kMakeDefault);
}

std::string giveBack(std::string_view app)
{
    return format(kGiveBack, {app});
}

std::string isDefaultDetail()
{
    return text(kIsDefaultDetail);
}

std::string noBrowser()
{
    return text(kNoBrowser);
}

std::string isDefault(std::string_view app)
{
    return format(kIsDefault, {app});
}

std::string otherIsDefault(std::string_view browser)
{
    return format(kOtherIsDefault, {browser});
}

std::string notDefaultDetail(std::string_view app)
{
    return format(kNotDefaultDetail, {app});
}

std::string lostTitle(std::string_view app)
{
    return format(kLostTitle, {app});
}

std::string anotherApp()
{
    return text(kAnotherApp);
}

std::string lostDetail(std::string_view app)
{
    return format(kLostDetail, {app});
}

std::string askAgain()
{
    return text(kAskAgain);
}

std::string notNow()
{
    return text(kNotNow);
}

std::string dontSayAgain()
{
    return text(kDontSayAgain);
}

std::string accessTitle(std::string_view app)
{
    return format(kAccessTitle, {app});
}

std::string accessWhy(std::string_view app)
{
    // the one name fills both places
    return format(kAccessWhy, {app, app});
}

std::string done()
{
    return text(kDone);
}

std::string settings()
{
    return text(kSettings);
}

std::string noScript()
{
    return text(kNoScript);
}

std::string pauseHelp()
{
    return text(kPauseHelp);
}

std::string ruleOn()
{
    return text(kRuleOn);
}

std::string rulesReset(long long count)
{
    if (count == 1) {
        return text(kRuleReset);
    }
    return format(kRulesReset, {count});
}

std::string clipboardEmpty()
{
    return text(kClipboardEmpty);
}

std::string clipboardNoLink()
{
    return text(kClipboardNoLink);
}

std::string clipboardUnreadable()
{
    return text(kClipboardUnreadable);
}

} // namespace brantle::Words
