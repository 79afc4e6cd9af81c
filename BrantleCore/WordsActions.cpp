// The texts of the errors the scripting actions answer with.
#include "BrantleCore/WordsActions.h"

#include <array>

#include "BrantleCore/LaunchPlan.h"

namespace brantle::Words
{

namespace
{

constexpr Entry kNoApp{"intent.noApp", "There's no app named %@ on this Mac."};
constexpr Entry kNoProfile{"intent.noProfile", "%@ has no profile named %@. Add it in Settings > Browsers."};
constexpr Entry kNotReady{"intent.notReady", "Brantle is still starting. Try again in a moment."};
constexpr Entry kNotALink{"intent.notALink", "That isn't a web or email link."};
constexpr Entry kNothingToMatch{"intent.nothingToMatch", "Give a site, an app, or both."};
constexpr Entry kNotASite{"intent.notASite", "Brantle can't read that site. Type it like %@."};
constexpr Entry kNoBrowser{"intent.noBrowser", "That browser isn't on this Mac."};
constexpr Entry kNotALinkOrFile{"intent.notALinkOrFile",
    "%@ isn't a link or a file: a link starts with its scheme, like https:."};
constexpr Entry kLinkTooLong{"intent.linkTooLong", "That link is too long to hand to a program: at most %@ bytes."};
constexpr Entry kTooManyLinks{"intent.tooManyLinks", "That's too many links at once: at most %@ in one go."};
constexpr Entry kNotSaved{"intent.notSaved", "Brantle couldn't save its settings, so nothing changed: %@"};
constexpr Entry kProfileRefused{"intent.profileRefused", "%@ can't open the profile %@: %@"};
constexpr Entry kProfileNul{"profile.refused.nul", "its name holds a NUL character."};
constexpr Entry kProfileLeaves{"profile.refused.leavesFolder", "it leads out of the browser's own folders."};
constexpr Entry kProfileOption{"profile.refused.option",
    "its name starts with \"-\" and would be read as an option. Add the profile by its folder instead."};

constexpr std::array kEntries{
    &kNoApp,
    &kNoProfile,
    &kNotReady,
    &kNotALink,
    &kNothingToMatch,
    &kNotASite,
    &kNoBrowser,
    &kNotALinkOrFile,
    &kLinkTooLong,
    &kTooManyLinks,
    &kNotSaved,
    &kProfileRefused,
    &kProfileNul,
    &kProfileLeaves,
    &kProfileOption,
};

} // namespace

std::span<const Entry *const> actionEntries()
{
    return kEntries;
}

std::string noAppNamed(std::string_view text)
{
    return format(kNoApp, {text});
}

std::string noProfileNamed(std::string_view browser, std::string_view profile)
{
    return format(kNoProfile, {browser, profile});
}

std::string stillStarting()
{
    return Words::text(kNotReady);
}

std::string notAWebOrEmailLink()
{
    return Words::text(kNotALink);
}

std::string giveSiteOrApp()
{
    return Words::text(kNothingToMatch);
}

std::string cannotReadSite(std::string_view example)
{
    return format(kNotASite, {example});
}

std::string browserNotHere()
{
    return Words::text(kNoBrowser);
}

std::string notALinkOrFile(std::string_view text)
{
    return format(kNotALinkOrFile, {text});
}

std::string linkTooLong(std::string_view limit)
{
    return format(kLinkTooLong, {limit});
}

std::string tooManyLinks(std::string_view limit)
{
    return format(kTooManyLinks, {limit});
}

std::string settingsNotSaved(std::string_view reason)
{
    return format(kNotSaved, {reason});
}

std::string profileRefused(std::string_view browser, std::string_view profile, ProfileRefusal why)
{
    return format(kProfileRefused, {browser, profile, profileRefusal(why)});
}

std::string profileRefusal(ProfileRefusal why)
{
    switch (why) {
    case ProfileRefusal::nulCharacter:
        return Words::text(kProfileNul);
    case ProfileRefusal::leavesDataFolder:
        return Words::text(kProfileLeaves);
    case ProfileRefusal::readAsOption:
        break;
    }
    return Words::text(kProfileOption);
}

} // namespace brantle::Words
