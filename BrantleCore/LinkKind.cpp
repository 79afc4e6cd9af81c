// LinkKind: the kind of a link by its URL scheme, with the web, mail and file kinds.
#include "BrantleCore/LinkKind.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"
#include "GantrixKit/Url.h"

namespace brantle
{

// Lower-casing here keeps equality and the hash case-blind; LinkKind("HTTPS") has raw value
// "https" but is not web, because only fromScheme maps schemes to kinds.
LinkKind::LinkKind(std::string_view raw)
    : rawValue(gantrix::Text::lowercased(raw))
{
}

const LinkKind &LinkKind::web()
{
    // Built once on the first call, as a function-local static.
    static const LinkKind kind("web");
    return kind;
}

const LinkKind &LinkKind::mail()
{
    static const LinkKind kind("mail");
    return kind;
}

const LinkKind &LinkKind::file()
{
    static const LinkKind kind("file");
    return kind;
}

LinkKind LinkKind::fromScheme(std::string_view scheme)
{
    // The scheme is lower-cased first, so "HTTPS" becomes web; "file" needs no branch, since its
    // raw value already equals file().
    LinkKind kind(scheme);
    if (kind.rawValue == "http" || kind.rawValue == "https") {
        return web();
    }
    if (kind.rawValue == "mailto") {
        return mail();
    }
    return kind;
}

LinkKind LinkKind::of(const gantrix::Url &url)
{
    return fromScheme(url.scheme());
}

std::optional<std::string> LinkKind::scheme() const
{
    if (*this == web()) {
        // Web answers "http" only, never "https".
        return "http";
    }
    if (*this == mail()) {
        return "mailto";
    }
    if (*this == file()) {
        // The file kind has no scheme here, so probeLink gives nothing for it.
        return std::nullopt;
    }
    return rawValue;
}

std::optional<gantrix::Url> LinkKind::probeLink() const
{
    const auto own = scheme();
    // For example, kind "ftp" probes "ftp:x"; a failed parse gives nothing.
    return own ? gantrix::Url::parse(*own + ":x") : std::nullopt;
}

LinkKind LinkKind::fromJson(const nlohmann::json &json)
{
    // No scheme mapping happens here, so a stored "web" stays web and a stored "HTTP" becomes
    // "http".
    return LinkKind(gantrix::Json::asString(json));
}

nlohmann::json LinkKind::toJson() const
{
    return rawValue;
}

} // namespace brantle
