// The kit's user-facing texts: lookup and formatting, plus the settings-tab and diagnostics texts.
#include "GantrixKit/Copy.h"

#include "GantrixKit/Bundle.h"
#include "GantrixKit/OwnerConfig.h"

namespace gantrix::Copy
{

// Looks the key up in the kit's own bundle, handing the English text to Localizer along with it.
std::string text(std::string_view key, std::string_view englishDefault)
{
    return Localizer::text(bundle(), key, englishDefault);
}

// The same lookup with arguments for the text's placeholders.
std::string format(std::string_view key, std::string_view englishDefault, std::initializer_list<FormatArg> args)
{
    return Localizer::format(bundle(), key, englishDefault, args);
}

// The first call finds the kit's bundle and stops the process when it is missing, so any text of
// this file can end the program.
const Bundle &bundle()
{
    return kitResourceBundle();
}

std::string on()
{
    return text("switch.on", "On");
}

std::string off()
{
    return text("switch.off", "Off");
}

// Both numbers are 64-bit to match the two %lld placeholders, for example step 2 of 5.
std::string stepOf(std::int64_t step, std::int64_t count)
{
    return format("onboarding.stepOf", "Step %lld of %lld", {step, count});
}

namespace Settings
{

std::string tabGeneral()
{
    return text("settings.tab.general", "General");
}

std::string tabAbout()
{
    return text("settings.tab.about", "About");
}

std::string openAtLogin()
{
    return text("settings.openAtLogin", "Open at login");
}

std::string needsApproval()
{
    return text("settings.needsApproval", "Approve it in System Settings > Login Items & Extensions.");
}

std::string openLoginItems()
{
    return text("settings.openLoginItems", "Open Login Items & Extensions");
}

std::string loginFailed()
{
    return text("settings.loginFailed",
        "Couldn't change this. Try again from System Settings > Login Items & Extensions.");
}

std::string updates()
{
    return text("settings.updates", "Updates");
}

std::string updatesDetail()
{
    return text("settings.updatesDetail", "Checks once a day and asks before installing.");
}

std::string updatesNotSetUp()
{
    return text("settings.updatesNotSetUp", "Updates aren't set up in this build yet.");
}

std::string checkForUpdates()
{
    return text("settings.checkForUpdates", "Check for Updates");
}

std::string version(std::string_view versionText)
{
    return format("settings.version", "Version %@", {versionText});
}

// The %@ takes the product's name.
std::string privacy(const Product &product)
{
    return format("settings.privacy",
        "Nothing leaves your Mac. %@ goes online only to look for updates and list the other apps in the quib.",
        {product.name});
}

// Fixed text, not looked up in the bundle.
std::string seller()
{
    return "Made by Gantrix.";
}

std::string siteLink(const Product &product)
{
    return format("settings.siteLink", "%@ on the web", {product.name});
}

std::string supportSubject(const Product &product)
{
    // Built by joining, not looked up, so it stays in English, for example "Brantle support".
    return product.name + " support";
}

std::string supportLine(std::string_view email)
{
    return format("settings.supportLine", "Questions? Write to %@.", {email});
}

std::string otherApps(const Product &product)
{
    // Unlike the other product texts, this one and the next take the product's quibName rather
    // than its name.
    return format("settings.otherApps", "Other apps in %@", {product.quibName});
}

std::string getAllInQuib(const Product &product)
{
    return format("settings.getAllInQuib", "Get them all in %@", {product.quibName});
}

std::string download()
{
    return text("settings.download", "Download");
}

} // namespace Settings

namespace Diagnostics
{

std::string button()
{
    return text("diagnostics.button", "Send a report");
}

std::string caption(std::string_view email, const Product &product)
{
    // Two %@ placeholders, given the email address and then the product's name.
    return format("diagnostics.caption",
        "Opens an email to %@ with the app version, your Mac model and %@'s own log since it last opened. "
        "You see it first. No names and no file names.",
        {email, product.name});
}

std::string title()
{
    return text("diagnostics.title", "Report for support");
}

std::string lead()
{
    return text("diagnostics.lead", "This is everything the email carries. Nothing is sent until you send it.");
}

std::string openInMail()
{
    return text("diagnostics.openInMail", "Open in Mail");
}

std::string copy()
{
    return text("diagnostics.copy", "Copy");
}

std::string cancel()
{
    return text("diagnostics.cancel", "Cancel");
}

std::string subject(std::string_view app, std::string_view version, std::string_view build)
{
    // Joined, not looked up; for app "Brantle", version "1.2" and build "34" it gives "Brantle
    // report 1.2 (34)", and an empty build leaves "()".
    return std::string(app) + " report " + std::string(version) + " (" + std::string(build) + ")";
}

std::string footer(std::string_view app)
{
    // the number of log lines the support report keeps
    constexpr std::int64_t reportLines = 200;
    return format("diagnostics.footer",
        "Log since %@ last opened, newest last, up to %lld lines. This Mac's name is left out.",
        {app, reportLines});
}

std::string systemField()
{
    return text("diagnostics.field.system", "macOS");
}

std::string computerField()
{
    return text("diagnostics.field.computer", "Mac");
}

} // namespace Diagnostics

} // namespace gantrix::Copy
