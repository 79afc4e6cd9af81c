// Builds the AppContext: product, state folders and user defaults, plus the version texts.
#include "GantrixKit/AppContext.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/TestHost.h"

namespace gantrix
{

namespace
{

// Points at the most recently built context; it does not own it.
AppContext *g_current = nullptr;

// Uses the folders' named suite when there is one and it opens; otherwise the standard defaults of
// the bundle identifier.
UserDefaults openDefaults(const StoreFolders &folders, std::string_view bundleId)
{
    if (folders.defaultsSuite) {
        if (auto suite = UserDefaults::suite(*folders.defaultsSuite)) {
            return *suite;
        }
    }
    return UserDefaults::standard(bundleId);
}

// Reads a copy of the main bundle's information on each call; a missing dictionary, a missing key
// or a non-text value all give the fallback.
std::string infoText(std::string_view key, std::string fallback)
{
    const nlohmann::json info = Bundle::mainInfo();
    const auto found = info.is_object() ? info.find(key) : info.end();
    return found != info.end() && found->is_string() ? found->get<std::string>() : std::move(fallback);
}

} // namespace

// Members are built in declaration order: m_product reads m_config after it is moved in, and
// m_defaults reads m_folders after they are made.
AppContext::AppContext(std::string bundleId,
    AccentPair accent,
    OwnerConfig config,
    const std::vector<std::string> &arguments,
    bool scriptedRun)
    : m_bundleId(std::move(bundleId))
    , m_config(std::move(config))
    , m_product(m_config.product())
    , m_accent(std::move(accent))
    , m_folders(StoreFolders::live(m_bundleId, arguments, scriptedRun, TestHost::active))
    , m_defaults(openDefaults(m_folders, m_bundleId))
{
    g_current = this;
}

AppContext::~AppContext()
{
    // Clears the pointer only when it still names this context, so destroying an older context
    // leaves a newer one current.
    if (g_current == this) {
        g_current = nullptr;
    }
}

AppContext *AppContext::current()
{
    return g_current;
}

std::string AppContext::version()
{
    return infoText("CFBundleShortVersionString", "1.0");
}

std::string AppContext::build()
{
    return infoText("CFBundleVersion", "");
}

} // namespace gantrix
