// AppContext: who the running application is and where it keeps its state.
#pragma once

#include <string>
#include <vector>

#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Palette.h"
#include "GantrixKit/StoreFolders.h"
#include "GantrixKit/UserDefaults.h"

namespace gantrix
{

/// Who the running application is and where it keeps its state. Built once at start, filled in its constructor
/// and never changed afterwards; used on the main thread.
class AppContext final
{
public:
    /// Builds the context: the product from the owner settings, the state folders for this run (the scripted-run
    /// flag and the kit's test-host flag choose their layout) and the user defaults of the folders' suite, else
    /// the standard ones. Becomes `current()`.
    AppContext(std::string bundleId,
        AccentPair accent,
        OwnerConfig config,
        const std::vector<std::string> &arguments,
        bool scriptedRun);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    /// The most recently built context while it lives; none before the first and after it is gone.
    static AppContext *current();
    /// The main bundle's `CFBundleShortVersionString`, read on each call; "1.0" when missing or not text.
    static std::string version();
    /// The main bundle's `CFBundleVersion`, read on each call; "" when missing or not text.
    static std::string build();

    /// The application's bundle identifier, as given.
    const std::string &bundleId() const { return m_bundleId; }
    /// The owner settings, as given.
    const OwnerConfig &config() const { return m_config; }
    /// The product names derived from the owner settings.
    const Product &product() const { return m_product; }
    /// The application's accent colours (both appearances).
    const AccentPair &accent() const { return m_accent; }
    /// The application's state folders.
    const StoreFolders &folders() const { return m_folders; }
    /// The user defaults the application uses (copies act on the same file).
    UserDefaults defaults() const { return m_defaults; }

private:
    std::string m_bundleId;
    OwnerConfig m_config;
    Product m_product;
    AccentPair m_accent;
    StoreFolders m_folders;
    UserDefaults m_defaults;
};

} // namespace gantrix
