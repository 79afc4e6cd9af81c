// OwnURL: a command carried by a link of the application's own scheme (open, pause, settings).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "BrantleCore/Source.h"
#include "GantrixKit/Url.h"

namespace brantle
{

/// A command carried by a URL of the application's own scheme.
struct OwnURL {
    /// Route `link` as if it had arrived from `source`.
    struct Open {
        gantrix::Url link;
        Source source;
        bool operator==(const Open &) const = default;
    };
    /// Pause (true) or resume (false) routing; `key` is the widget key the command carries.
    struct Pause {
        bool pause = true;
        std::optional<std::string> key;
        bool operator==(const Pause &) const = default;
    };
    /// Open the settings window.
    struct Settings {
        bool operator==(const Settings &) const = default;
    };

    std::variant<Open, Pause, Settings> value;

    /// The own URL scheme: `BrantleURLScheme` of this program's registered information when it is text (even an
    /// empty one), used unchanged; "brantle" otherwise. Read at every call.
    static std::string scheme();

    /// The start of every extension's bundle identifier: the application's own identifier and a dot.
    static constexpr std::string_view extensionPrefix = "com.gantrix.Brantle.";

    /// The command a URL of `scheme` carries (scheme and host compared without regard to case), or nothing when
    /// it is no valid command. Takes text from any program or page: never fails.
    [[nodiscard]] static std::optional<OwnURL> parse(const gantrix::Url &url, std::string_view scheme);

    /// The source to route an open command with: a claimed share only from an extension, a claimed browser
    /// extension only from an extension or a known browser; otherwise the sender.
    [[nodiscard]] static Source trustedSource(const Source &claimed, const Source &sender);

    /// The URL of `command` in `scheme`; parsing it gives the command back. Nothing when `scheme` is no valid
    /// URL scheme.
    [[nodiscard]] static std::optional<gantrix::Url> make(const OwnURL &command, std::string_view scheme);

    bool operator==(const OwnURL &) const = default;
};

} // namespace brantle
