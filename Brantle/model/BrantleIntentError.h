// BrantleIntentError: why a scripting action failed, one case per reason, with the text shown.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "BrantleCore/LaunchPlan.h"
#include "BrantleCore/WordsActions.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Text.h"

namespace brantle
{

/// Why an action asked of the running application failed; `what()` is the text shown to the user.
class BrantleIntentError final : public std::runtime_error
{
public:
    /// No application has the typed name.
    struct NoApp {
        std::string text;
        bool operator==(const NoApp &) const = default;
    };
    /// The browser has no profile with the typed name or identifier.
    struct NoProfile {
        std::string browser;
        std::string profile;
        bool operator==(const NoProfile &) const = default;
    };
    /// The application is still starting.
    struct NotReady {
        bool operator==(const NotReady &) const = default;
    };
    /// The link is neither a web nor an email link.
    struct NotALink {
        bool operator==(const NotALink &) const = default;
    };
    /// Neither a site nor an application was given.
    struct NothingToMatch {
        bool operator==(const NothingToMatch &) const = default;
    };
    /// The site text is no host name.
    struct NotASite {
        bool operator==(const NotASite &) const = default;
    };
    /// No installed browser has the given identifier.
    struct NoBrowser {
        bool operator==(const NoBrowser &) const = default;
    };

    /// A text handed over is neither a link with a scheme nor a file path.
    struct NotALinkOrFile {
        /// The text as shown back: shortened, control characters replaced.
        std::string text;
        bool operator==(const NotALinkOrFile &) const = default;
    };
    /// A link is longer than a program can take as one argument.
    struct LinkTooLong {
        bool operator==(const LinkTooLong &) const = default;
    };
    /// More links in one hand-over than are taken at once.
    struct TooManyLinks {
        bool operator==(const TooManyLinks &) const = default;
    };
    /// A change could not be saved, so it was undone.
    struct NotSaved {
        std::string reason;
        bool operator==(const NotSaved &) const = default;
    };
    /// The clipboard gave no web or mail link to open.
    struct NoClipboardLink {
        /// Why, as the history says it ("Not opened: the clipboard is empty").
        std::string reason;
        bool operator==(const NoClipboardLink &) const = default;
    };
    /// A link of the application's own scheme carries no command it can carry out.
    struct NotACommand {
        /// The text as shown back: shortened, control characters replaced.
        std::string text;
        /// True for a pause or resume without the widget's key, false for no command at all.
        bool needsKey = false;
        bool operator==(const NotACommand &) const = default;
    };

    /// The browser would be handed a profile it must not get (see `Launch::profileRefusal`).
    struct ProfileRefused {
        std::string browser;
        std::string profile;
        ProfileRefusal why = ProfileRefusal::readAsOption;
        bool operator==(const ProfileRefused &) const = default;
    };

    using Case = std::variant<NoApp,
        NoProfile,
        NotReady,
        NotALink,
        NothingToMatch,
        NotASite,
        NoBrowser,
        NotALinkOrFile,
        LinkTooLong,
        TooManyLinks,
        NotSaved,
        ProfileRefused,
        NoClipboardLink,
        NotACommand>;

    /// The longest link a program can be handed: the kernel's limit of one argument (MAX_ARG_STRLEN, 32 pages of
    /// 4 KiB) less its terminating NUL.
    static constexpr std::size_t maxLinkBytes = 128 * 1024 - 1;
    /// The most links one hand-over may carry.
    static constexpr std::size_t maxLinksAtOnce = 100;

    /// The host name the not-a-site text gives as an example.
    static constexpr const char *exampleSite = "example.com";

    /// The error of one case, with its English text.
    explicit BrantleIntentError(Case value)
        : std::runtime_error(text(value))
        , m_value(std::move(value))
    {
    }

    /// "There's no app named <text> on this Mac."
    static BrantleIntentError noApp(std::string text) { return BrantleIntentError(NoApp{std::move(text)}); }
    /// "<browser> has no profile named <profile>. Add it in Settings > Browsers."
    static BrantleIntentError noProfile(std::string browser, std::string profile)
    {
        return BrantleIntentError(NoProfile{std::move(browser), std::move(profile)});
    }
    /// "Brantle is still starting. Try again in a moment."
    static BrantleIntentError notReady() { return BrantleIntentError(NotReady{}); }
    /// "That isn't a web or email link."
    static BrantleIntentError notALink() { return BrantleIntentError(NotALink{}); }
    /// "Give a site, an app, or both."
    static BrantleIntentError nothingToMatch() { return BrantleIntentError(NothingToMatch{}); }
    /// "Brantle can't read that site. Type it like example.com."
    static BrantleIntentError notASite() { return BrantleIntentError(NotASite{}); }
    /// "That browser isn't on this Mac."
    static BrantleIntentError noBrowser() { return BrantleIntentError(NoBrowser{}); }

    /// "<text> isn't a link or a file: ..."
    static BrantleIntentError notALinkOrFile(std::string text)
    {
        return BrantleIntentError(NotALinkOrFile{std::move(text)});
    }
    /// "That link is too long to hand to a program: at most 131071 bytes."
    static BrantleIntentError linkTooLong() { return BrantleIntentError(LinkTooLong{}); }
    /// "That's too many links at once: at most 100 in one go."
    static BrantleIntentError tooManyLinks() { return BrantleIntentError(TooManyLinks{}); }
    /// "Brantle couldn't save its settings, so nothing changed: <reason>"
    static BrantleIntentError notSaved(std::string reason) { return BrantleIntentError(NotSaved{std::move(reason)}); }
    /// "<browser> can't open the profile <profile>: <why>"
    static BrantleIntentError profileRefused(std::string browser, std::string profile, ProfileRefusal why)
    {
        return BrantleIntentError(ProfileRefused{std::move(browser), std::move(profile), why});
    }
    /// `reason` itself: "Not opened: the clipboard is empty", ...
    static BrantleIntentError noClipboardLink(std::string reason)
    {
        return BrantleIntentError(NoClipboardLink{std::move(reason)});
    }

    /// "<text> isn't a command Brantle knows." or "<text> pauses or resumes only with the widget's key."
    static BrantleIntentError notACommand(std::string text, bool needsKey)
    {
        return BrantleIntentError(NotACommand{std::move(text), needsKey});
    }

    /// The text of a case, from the core's text table (English by default); the names in it, a browser's or a
    /// profile's or one typed, as a terminal may show them (`gantrix::Text::printable`).
    static std::string text(const Case &value)
    {
        const auto shown = [](const std::string &name) {
            return gantrix::Text::printable(name);
        };
        if (const auto *command = std::get_if<NotACommand>(&value)) {
            return command->needsKey ? Words::commandNeedsKey(command->text)
                                     : Words::notACommand(command->text, gantrix::OwnerConfig::main().product().name);
        }
        if (const auto *bad = std::get_if<NotALinkOrFile>(&value)) {
            return Words::notALinkOrFile(bad->text);
        }
        if (std::holds_alternative<LinkTooLong>(value)) {
            return Words::linkTooLong(std::to_string(maxLinkBytes));
        }
        if (std::holds_alternative<TooManyLinks>(value)) {
            return Words::tooManyLinks(std::to_string(maxLinksAtOnce));
        }
        if (const auto *refused = std::get_if<ProfileRefused>(&value)) {
            return Words::profileRefused(shown(refused->browser), shown(refused->profile), refused->why);
        }
        if (const auto *clipboard = std::get_if<NoClipboardLink>(&value)) {
            return clipboard->reason;
        }
        if (const auto *save = std::get_if<NotSaved>(&value)) {
            return Words::settingsNotSaved(gantrix::OwnerConfig::main().product().name, save->reason);
        }
        if (const auto *app = std::get_if<NoApp>(&value)) {
            return Words::noAppNamed(shown(app->text));
        }
        if (const auto *profile = std::get_if<NoProfile>(&value)) {
            return Words::noProfileNamed(shown(profile->browser), shown(profile->profile));
        }
        if (std::holds_alternative<NotReady>(value)) {
            return Words::stillStarting();
        }
        if (std::holds_alternative<NotALink>(value)) {
            return Words::notAWebOrEmailLink();
        }
        if (std::holds_alternative<NothingToMatch>(value)) {
            return Words::giveSiteOrApp();
        }
        if (std::holds_alternative<NotASite>(value)) {
            return Words::cannotReadSite(exampleSite);
        }
        return Words::browserNotHere();
    }

    /// Which case this is, with its values.
    const Case &value() const { return m_value; }

    /// Equal when the same case with equal values.
    bool operator==(const BrantleIntentError &other) const { return m_value == other.m_value; }

private:
    Case m_value;
};

} // namespace brantle
