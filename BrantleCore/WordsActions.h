// The texts of the errors the scripting actions answer with.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle
{
enum class ProfileRefusal;
} // namespace brantle

/// The texts of the errors the application's actions (command line and D-Bus) answer with.
namespace brantle::Words
{

/// Every keyed text of the actions' errors.
std::span<const Entry *const> actionEntries();

/// "<browser> can't open the profile <profile>: <why>"
std::string profileRefused(std::string_view browser, std::string_view profile, ProfileRefusal why);
/// Why a profile may not be used, as one sentence.
std::string profileRefusal(ProfileRefusal why);
/// "There's no app named <text> on this Mac."
std::string noAppNamed(std::string_view text);
/// "<browser> has no profile named <profile>. Add it in Settings > Browsers."
std::string noProfileNamed(std::string_view browser, std::string_view profile);
/// "Brantle is still starting. Try again in a moment."
std::string stillStarting();
/// "That isn't a web or email link."
std::string notAWebOrEmailLink();
/// "Give a site, an app, or both."
std::string giveSiteOrApp();
/// "Brantle can't read that site. Type it like <example>."
std::string cannotReadSite(std::string_view example);
/// "That browser isn't on this Mac."
std::string browserNotHere();
/// "<text> isn't a link or a file: a link starts with its scheme, like https:."
std::string notALinkOrFile(std::string_view text);
/// "That link is too long to hand to a program: at most <limit> bytes."
std::string linkTooLong(std::string_view limit);
/// "That's too many links at once: at most <limit> in one go."
std::string tooManyLinks(std::string_view limit);
/// "Brantle couldn't save its settings, so nothing changed: <reason>"
std::string settingsNotSaved(std::string_view reason);

} // namespace brantle::Words
