#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "BrantleCore/WordsActions.h"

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

    using Case = std::variant<NoApp, NoProfile, NotReady, NotALink, NothingToMatch, NotASite, NoBrowser>;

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

    /// The text of a case, from the core's text table (English by default).
    static std::string text(const Case &value)
    {
        if (const auto *app = std::get_if<NoApp>(&value)) {
            return Words::noAppNamed(app->text);
        }
        if (const auto *profile = std::get_if<NoProfile>(&value)) {
            return Words::noProfileNamed(profile->browser, profile->profile);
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
