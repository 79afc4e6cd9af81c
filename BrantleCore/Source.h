// Source: where a link came from, an application or a route such as the clipboard or an extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brantle
{

/// Where a link came from.
struct Source {
    /// An application, by bundle identifier.
    struct App {
        std::string bundleId;
        bool operator==(const App &) const = default;
    };
    /// Continued from another device.
    struct Handoff {
        bool operator==(const Handoff &) const = default;
    };
    /// The share extension.
    struct Share {
        bool operator==(const Share &) const = default;
    };
    /// A browser extension.
    struct BrowserExtension {
        bool operator==(const BrowserExtension &) const = default;
    };
    /// A Shortcuts action.
    struct Shortcuts {
        bool operator==(const Shortcuts &) const = default;
    };
    /// The clipboard, through the global hot key.
    struct Clipboard {
        bool operator==(const Clipboard &) const = default;
    };
    /// No sending application can be named.
    struct Unknown {
        bool operator==(const Unknown &) const = default;
    };

    std::variant<App, Handoff, Share, BrowserExtension, Shortcuts, Clipboard, Unknown> value = Unknown{};

    /// The five sources that are no application: handoff, share, browserExtension, shortcuts, clipboard.
    static const std::vector<Source> &routes();

    /// The case name as stored ("app", "handoff", "share", "browserExtension", "shortcuts", "clipboard", "unknown").
    std::string_view name() const;
    /// The bundle identifier of an app source, nothing for the other cases.
    std::optional<std::string> bundleId() const;

    /// Reads the stored one-case object; throws gantrix::DecodingError when it cannot.
    static Source fromJson(const nlohmann::json &json);
    /// The stored form: {"app":{"_0":id}} or {"<case>":{}}.
    nlohmann::json toJson() const;

    bool operator==(const Source &) const = default;
};

} // namespace brantle
