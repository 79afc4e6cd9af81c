// OwnURL: reading and writing the commands carried by links of the application's own scheme.
#include "BrantleCore/OwnURL.h"

#include <algorithm>
#include <array>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrantleCore/Browsers.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Text.h"

namespace brantle
{

namespace
{

// These are the only link schemes an open command may carry, compared after lower-casing; any
// other scheme, file included, makes the command invalid.
constexpr std::array<std::string_view, 3> linkSchemes{"http", "https", "mailto"};

using Items = std::vector<gantrix::QueryItem>;

// Only the first item of a name counts, so with two "url" items the second is ignored.
const gantrix::QueryItem *firstItem(const Items &items, std::string_view name)
{
    // item names compare exactly, case included
    const auto found = std::find_if(items.begin(), items.end(), [&](const gantrix::QueryItem &item) {
        return item.name == name;
    });
    return found == items.end() ? nullptr : &*found;
}

// A missing "from", one without a value, or an unknown value all give Unknown; this is only the
// claim, which trustedSource may replace.
Source claimedSource(const Items &items)
{
    const auto *from = firstItem(items, "from");
    if (from == nullptr || !from->value) {
        return Source{Source::Unknown{}};
    }
    if (*from->value == "share") {
        return Source{Source::Share{}};
    }
    if (*from->value == "extension") {
        return Source{Source::BrowserExtension{}};
    }
    if (*from->value == "shortcut") {
        return Source{Source::Shortcuts{}};
    }
    return Source{Source::Unknown{}};
}

std::optional<OwnURL> parseOpen(const gantrix::Url &url)
{
    // A URL whose query gives no items carries no command.
    const auto items = url.queryItems();
    if (!items) {
        return std::nullopt;
    }
    const auto *item = firstItem(*items, "url");
    // Both a "url" item without a value and one with an empty value are rejected.
    if (item == nullptr || !item->value || item->value->empty()) {
        return std::nullopt;
    }
    // The item's value is parsed with Url::parseEncoding; when that yields nothing, the command is
    // invalid.
    auto link = gantrix::Url::parseEncoding(*item->value);
    if (!link) {
        return std::nullopt;
    }
    const std::string linkScheme = gantrix::Text::lowercased(link->scheme());
    if (std::find(linkSchemes.begin(), linkSchemes.end(), linkScheme) == linkSchemes.end()) {
        return std::nullopt;
    }
    // The claimed source goes into the command unchecked.
    return OwnURL{OwnURL::Open{std::move(*link), claimedSource(*items)}};
}

std::optional<std::string> keyOf(const gantrix::Url &url)
{
    const auto items = url.queryItems();
    if (!items) {
        return std::nullopt;
    }
    const auto *item = firstItem(*items, "key");
    // A "key" item without a value reads the same as no key.
    return item == nullptr ? std::nullopt : item->value;
}

std::optional<std::string> fromValue(const Source &source)
{
    // This is the inverse of claimedSource: Unknown and any other source write no "from" item, so
    // they read back as Unknown.
    if (std::holds_alternative<Source::Share>(source.value)) {
        return "share";
    }
    if (std::holds_alternative<Source::BrowserExtension>(source.value)) {
        return "extension";
    }
    if (std::holds_alternative<Source::Shortcuts>(source.value)) {
        return "shortcut";
    }
    return std::nullopt;
}

} // namespace

std::optional<OwnURL> OwnURL::parse(const gantrix::Url &url, std::string_view scheme)
{
    const std::string urlScheme = url.scheme();
    if (urlScheme.empty() || gantrix::Text::lowercased(urlScheme) != gantrix::Text::lowercased(scheme)) {
        return std::nullopt;
    }
    const auto host = url.host();
    if (!host) {
        return std::nullopt;
    }
    // The host is lower-cased, so "OPEN" works too.
    const std::string command = gantrix::Text::lowercased(*host);
    if (command == "open") {
        return parseOpen(url);
    }
    if (command == "pause" || command == "resume") {
        // Pause and resume share one case, and the flag is true only for "pause".
        return OwnURL{Pause{command == "pause", keyOf(url)}};
    }
    if (command == "settings") {
        return OwnURL{Settings{}};
    }
    // Any other host is no command.
    return std::nullopt;
}

Source OwnURL::trustedSource(const Source &claimed, const Source &sender)
{
    // A sender without a bundle identifier counts as the empty identifier, which never starts with
    // the extension prefix.
    const std::string id = sender.bundleId().value_or("");
    const bool fromExtension = id.starts_with(extensionPrefix);
    if (std::holds_alternative<Source::BrowserExtension>(claimed.value)) {
        // A browser-extension claim stands when the sender is one of the application's extensions
        // or an identifier Browsers::supportsPrivate accepts; otherwise the sender's own source
        // replaces it.
        return fromExtension || Browsers::supportsPrivate(id) ? claimed : sender;
    }
    if (std::holds_alternative<Source::Share>(claimed.value)) {
        // A share claim stands only when the sender is one of the application's extensions.
        return fromExtension ? claimed : sender;
    }
    // a claimed Shortcuts source is never believed
    return sender;
}

std::optional<gantrix::Url> OwnURL::make(const OwnURL &command, std::string_view scheme)
{
    gantrix::UrlComponents components;
    components.scheme = std::string(scheme);
    if (const auto *open = std::get_if<Open>(&command.value)) {
        components.host = "open";
        // every reserved character is escaped, so the link's own query stays apart from the command's
        std::string query =
            "url=" + gantrix::percentEncode(open->link.absoluteString(), gantrix::CharacterSet::unreserved());
        // The "from" values are plain words that need no escaping.
        if (const auto from = fromValue(open->source)) {
            query += "&from=" + *from;
        }
        // The query is set in its already-encoded form, so it is not escaped a second time.
        components.percentEncodedQuery = std::move(query);
    } else if (const auto *pause = std::get_if<Pause>(&command.value)) {
        components.host = pause->pause ? "pause" : "resume";
        if (pause->key) {
            // The key goes through setQueryItems, which escapes it; a pause without a key writes
            // no query and reads back with no key.
            components.setQueryItems({gantrix::QueryItem{"key", pause->key}});
        }
    } else {
        // Settings carries no query.
        components.host = "settings";
    }
    auto url = components.url();
    // only a real scheme makes a URL of the command
    if (scheme.empty() || !url || url->scheme() != scheme) {
        // The built URL must report exactly the requested scheme, so a scheme the URL type rejects
        // or alters gives nothing rather than a command in another scheme.
        return std::nullopt;
    }
    return url;
}

std::string OwnURL::scheme()
{
    // The program's registered information is read again on each call; nothing is cached.
    const nlohmann::json info = gantrix::Bundle::mainInfo();
    if (info.is_object()) {
        const auto found = info.find("BrantleURLScheme");
        // A value that is not text falls through to the default, while an empty text is returned
        // unchanged.
        if (found != info.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return "brantle";
}

} // namespace brantle
