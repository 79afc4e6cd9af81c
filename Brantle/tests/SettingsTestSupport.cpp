// SettingsDesktop: a fake desktop with browsers, mail and phone programs for the settings window's tests.
#include "Brantle/tests/SettingsTestSupport.h"

#include <QCoreApplication>

namespace brantle::settingstest
{

// Only registers apps and default handlers in the fixture; the model is not built here, so a test
// can still change the desktop through fx or handle before its first model() call.
SettingsDesktop::SettingsDesktop()
{
    // This program claims all five schemes; of the others, only the mail programs and the phone
    // program are given schemes in these calls.
    fx.addApp(test::ModelFixture::selfID, "Brantle", {"http", "https", "mailto", "tel", "ssh"});
    fx.addApp("firefox", "Firefox");
    fx.addApp("chromium", "Chromium");
    fx.addApp("vivaldi-stable", "Vivaldi");
    fx.addApp("org.example.Mail", "Mail", {"mailto"});
    fx.addApp("org.example.Post", "Post", {"mailto"});
    fx.addApp("org.example.Phone", "Phone", {"tel"});
    // Firefox and Mail start as the registry's handlers, which is why the reports read Firefox as
    // the default browser.
    handle("firefox.desktop", {"http", "https"});
    handle("org.example.Mail.desktop", {"mailto"});
}

BrantleModel &SettingsDesktop::model()
{
    // m_made makes the build and the two Firefox profiles happen once; later calls return the
    // fixture's model as it stands.
    if (!m_made) {
        m_made = true;
        // Handler changes go through recordingCalls, which writes them into calls.
        BrantleModel &made = fx.makeModel({}, apptest::recordingCalls(calls, fx));
        made.setViews(&fx.views);
        made.editSettings([](BrantleSettings &settings) {
            settings.browsers.profiles["org.mozilla.firefox"] = {Profile{"work", "Work", true, false},
                Profile{"home", "Home", true, false}};
        });
    }
    return fx.model();
}

void SettingsDesktop::handle(const std::string &desktopFile, std::initializer_list<const char *> schemes)
{
    for (const char *scheme : schemes) {
        // A later call for the same scheme overwrites the earlier handler.
        fx.registry.defaults[scheme] = desktopFile;
    }
}

void SettingsDesktop::settle()
{
    // Each round handles posted events, then runs pending deferred deletions; three rounds let
    // work queued by one round finish in the next.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace brantle::settingstest
