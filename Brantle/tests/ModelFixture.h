// ModelFixture: a throw-away desktop with fake services and recording calls for model tests, and helpers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Brantle/model/BrantleModel.h"
#include "GantrixKit/AppContext.h"
#include "testsupport/FakeDesktop.h"
#include "testsupport/Files.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

namespace brantle::test
{

/// The URL of a text known to be valid.
gantrix::Url url(std::string_view text);

/// Runs the Qt event loop until `done` holds or the deadline passes; true when it held.
using testsupport::waitUntil;

/// Everything the model's recording system calls were asked, in order.
struct Recorded {
    std::vector<std::pair<std::string, std::string>> setHandler; ///< (desktop file, scheme)
    int beeps = 0;
    std::vector<gantrix::OpenAsk> openPanels;
    /// Every open panel's answer, in the order they were shown; a panel stays unanswered until a test answers it.
    std::vector<gantrix::OpenAnswer> panelReplies;
    std::vector<bool> setLogin;
    int quits = 0;
    std::vector<std::string> opened; ///< links given to `mac.open`
    std::vector<std::vector<std::filesystem::path>> revealed; ///< what `mac.reveal` was asked to show
    /// When set, `setHandler` answers with this error text (synchronously); else it succeeds, also synchronously.
    std::optional<std::string> refuseWith;
};

/// The interface as the model sees it: records what it was asked.
struct RecordingViews final : ModelViews {
    std::vector<PickerRequest> pickers;
    int lostDefaults = 0;
    int accessAsked = 0;
    int settingsOpened = 0;

    void showPicker(const PickerRequest &request) override { pickers.push_back(request); }
    void lostDefault() override { ++lostDefaults; }
    void needsAccess() override { ++accessAsked; }
    void openSettings() override { ++settingsOpened; }
};

/// One throw-away desktop for a model test: HOME and the XDG folders point into a fresh temporary folder, the fake
/// desktop (applications registry, launcher, Accessibility, scripts, running applications) and recording system
/// calls. Applications added here (`addApp`) also get a desktop file on disk, so their paths exist.
class ModelFixture : public testsupport::FakeDesktop
{
public:
    /// A fresh temporary home; makes the Qt application object once per process.
    ModelFixture();
    ~ModelFixture();
    ModelFixture(const ModelFixture &) = delete;
    ModelFixture &operator=(const ModelFixture &) = delete;

    /// The temporary home folder.
    const std::filesystem::path &home() const { return m_home.root(); }
    /// The temporary home with its XDG folders.
    const testsupport::TemporaryHome &temporaryHome() const { return m_home; }
    /// The application folder of the model's context ($XDG_CONFIG_HOME/<bundle id>).
    std::filesystem::path appFolder() const;
    /// The model's settings file.
    std::filesystem::path settingsFile() const { return appFolder() / "settings.json"; }
    /// $XDG_DATA_HOME/applications of the fake desktop.
    std::filesystem::path applications() const;

    /// Writes a file with `text`, creating its folders.
    static void writeFile(const std::filesystem::path &path, const std::string &text)
    {
        testsupport::writeText(path, text);
    }
    /// The whole text of a file; empty when it cannot be read.
    static std::string readFile(const std::filesystem::path &path) { return testsupport::readText(path); }

    /// The fake desktop's services, with system operations that record into `recorded`.
    DesktopServices fakeDesktop();
    /// Builds the model (once) over `fakeDesktop()`, or over `desktop` when given; the fixture keeps the services.
    BrantleModel &makeModel(DebugOptions debug = {}, std::optional<DesktopServices> desktop = std::nullopt);
    /// The model built by `makeModel`.
    BrantleModel &model() { return *m_model; }
    /// Drops the model, as at the end of a run (a pending save is not performed).
    void dropModel();

    /// The bundle identifier of the model's context.
    static constexpr const char *selfID = "com.gantrix.Brantle";

    /// What the recording system calls were asked.
    std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();
    /// An interface a test may hand to the model (`setViews`).
    RecordingViews views;

private:
    testsupport::TemporaryHome m_home;
    std::unique_ptr<gantrix::AppContext> m_context;
    std::optional<DesktopServices> m_desktop;
    std::unique_ptr<BrantleModel> m_model;
};

// ---- link handling ----

/// The events of one kind ("arrived", "link", "handed") in a debug link log, in the order written.
std::vector<nlohmann::json> linkLogEvents(const std::filesystem::path &file, const std::string &kind);
/// A web rule for one site, its subdomains included, sending links to `destination`.
Rule siteRule(const std::string &host, Destination destination);

} // namespace brantle::test
