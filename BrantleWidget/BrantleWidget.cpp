// The desktop widget's configuration, its reading of the state file and its timeline.
#include "BrantleWidget/BrantleWidget.h"

#include <nlohmann/json.hpp>

#include "BrantleCore/OwnURL.h"
#include "BrantleCore/WidgetFile.h"
#include "BrantleShare/HandOff.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Localizer.h"
#include "GantrixKit/StoreFolders.h"
#include "GantrixKit/Url.h"

namespace brantle::BrantleWidget
{

std::string localized(std::string_view key)
{
    // the widget's own table, when one is installed
    static const std::optional<gantrix::Bundle> bundle = gantrix::Bundle::find("BrantleWidget");
    return bundle ? gantrix::Localizer::text(*bundle, key, key) : std::string(key);
}

WidgetState sample()
{
    WidgetState state;
    state.paused = false;
    state.isDefault = true;
    // no Linux browser is called Safari: the Linux English table names it in general words
    state.fallback = localized("Safari");
    state.rules = 3;
    state.key = "";
    return state;
}

std::optional<WidgetState> load(const std::filesystem::path &container, std::string_view scheme)
{
    std::error_code error;
    const std::string bytes = gantrix::readFile(container / WidgetFile::name(scheme), error);
    if (error) {
        return std::nullopt;
    }
    try {
        return WidgetState::fromJson(gantrix::Json::parseJson(bytes));
    } catch (const std::exception &) {
        // any file that is not exactly the state's form shows the sample
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> container()
{
    return gantrix::StoreFolders::groupContainer(gantrix::StoreFolders::quibGroup);
}

std::optional<WidgetState> load()
{
    const auto folder = container();
    return folder ? load(*folder, OwnURL::scheme()) : std::nullopt;
}

namespace Provider
{

Entry placeholder()
{
    return Entry{std::chrono::system_clock::now(), sample()};
}

Entry snapshot()
{
    return Entry{std::chrono::system_clock::now(), load().value_or(sample())};
}

Timeline timeline()
{
    return Timeline{{snapshot()}, ReloadPolicy::never};
}

} // namespace Provider

std::optional<std::string> settingsURL(std::string_view scheme)
{
    std::string text = std::string(scheme) + "://settings";
    const auto url = gantrix::Url::parse(text);
    return url ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

} // namespace brantle::BrantleWidget
