// Source: where a link came from, with its names, the routes that are no application and its JSON form.
#include "BrantleCore/Source.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

namespace
{

// These are the stored tags: name(), fromJson and toJson all use them, so changing one changes the
// stored form and stops older data from reading as that case.
constexpr std::string_view appCase = "app";
constexpr std::string_view handoffCase = "handoff";
constexpr std::string_view shareCase = "share";
constexpr std::string_view browserExtensionCase = "browserExtension";
constexpr std::string_view shortcutsCase = "shortcuts";
constexpr std::string_view clipboardCase = "clipboard";
constexpr std::string_view unknownCase = "unknown";

// One overload for each variant alternative. std::visit needs every alternative covered, so a new
// alternative will not build until it gets a tag here.
struct CaseName {
    std::string_view operator()(const Source::App &) const { return appCase; }
    std::string_view operator()(const Source::Handoff &) const { return handoffCase; }
    std::string_view operator()(const Source::Share &) const { return shareCase; }
    std::string_view operator()(const Source::BrowserExtension &) const { return browserExtensionCase; }
    std::string_view operator()(const Source::Shortcuts &) const { return shortcutsCase; }
    std::string_view operator()(const Source::Clipboard &) const { return clipboardCase; }
    std::string_view operator()(const Source::Unknown &) const { return unknownCase; }
};

} // namespace

const std::vector<Source> &Source::routes()
{
    // Built once, on the first call, and shared after that. The order is handoff, share,
    // browserExtension, shortcuts, clipboard; App and Unknown are left out.
    static const std::vector<Source> routes{
        Source{Handoff{}},
        Source{Share{}},
        Source{BrowserExtension{}},
        Source{Shortcuts{}},
        Source{Clipboard{}},
    };
    return routes;
}

std::string_view Source::name() const
{
    return std::visit(CaseName{}, value);
}

std::optional<std::string> Source::bundleId() const
{
    if (const auto *app = std::get_if<App>(&value)) {
        return app->bundleId;
    }
    return std::nullopt;
}

Source Source::fromJson(const nlohmann::json &json)
{
    namespace Json = gantrix::Json;
    // Only the seven listed tags are offered. The if-chain below turns the tag it finds into a
    // case, and anything left over, "unknown" included, reads as Unknown.
    const Json::TaggedCase found = Json::readTaggedCase(json,
        {appCase, handoffCase, shareCase, browserExtensionCase, shortcutsCase, clipboardCase, unknownCase});
    if (found.name == appCase) {
        // App is the only case that carries a value, its bundle identifier.
        return Source{App{Json::decodeCaseValue(found, Json::asString)}};
    }
    if (found.name == handoffCase) {
        return Source{Handoff{}};
    }
    if (found.name == shareCase) {
        return Source{Share{}};
    }
    if (found.name == browserExtensionCase) {
        return Source{BrowserExtension{}};
    }
    if (found.name == shortcutsCase) {
        return Source{Shortcuts{}};
    }
    if (found.name == clipboardCase) {
        return Source{Clipboard{}};
    }
    return Source{Unknown{}};
}

nlohmann::json Source::toJson() const
{
    // An app is written with its bundle identifier; every other case is written as its tag alone,
    // taken from name().
    if (const auto *app = std::get_if<App>(&value)) {
        return gantrix::Json::taggedCase(appCase, app->bundleId);
    }
    return gantrix::Json::taggedCase(name());
}

} // namespace brantle
