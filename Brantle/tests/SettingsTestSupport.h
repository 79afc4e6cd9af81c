// SettingsDesktop: a fake desktop with browsers, mail and phone programs for the settings window's tests.
#pragma once

#include <memory>
#include <string>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"

/// What the settings window's tests share.
namespace brantle::settingstest
{

/// A desktop with this program, three browsers (Firefox with two profiles), two mail programs and a phone program;
/// handler changes are recorded and applied to the fake registry, answered at once.
class SettingsDesktop
{
public:
    SettingsDesktop();

    /// The model over the desktop, built on first use.
    BrantleModel &model();
    /// Makes `desktopFile` the handler of each scheme.
    void handle(const std::string &desktopFile, std::initializer_list<const char *> schemes);
    /// Runs the event loop until queued work is done.
    static void settle();

    test::ModelFixture fx;
    std::shared_ptr<apptest::Calls> calls = std::make_shared<apptest::Calls>();
    static constexpr const char *self = "com.gantrix.Brantle.desktop";

private:
    bool m_made = false;
};

} // namespace brantle::settingstest
