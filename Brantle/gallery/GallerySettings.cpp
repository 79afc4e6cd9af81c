// The settings window's shell and its general and other-links tabs, and the stop-using sheet, in their named states.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QVBoxLayout>

#include "Brantle/gallery/AppGallery.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/GeneralTab.h"
#include "Brantle/settings/OtherLinksTab.h"
#include "Brantle/settings/SettingsWindowController.h"
#include "Brantle/settings/StopUsingSheet.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/AboutSettingsTab.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "testsupport/FakeDesktop.h"

namespace
{

using namespace brantle;

// A desktop as a user has it: five browsers (Firefox and Chrome with profiles), this program the default browser
// and the mail program, two mail programs, a phone program. Nothing reaches the real system.
class SettingsDesktop final : public testsupport::FakeDesktop
{
public:
    SettingsDesktop()
    {
        // Each app is registered with an ID, a display name, the schemes it claims and a theme
        // icon name; this program claims all four schemes that the registry below points at it or
        // at others.
        addApp("com.gantrix.Brantle", "Brantle", {"http", "https", "mailto", "tel"}, {}, "web-browser");
        addApp("firefox", "Firefox", {"http", "https"}, {}, "firefox");
        addApp("google-chrome", "Google Chrome", {"http", "https"}, {}, "google-chrome");
        addApp("chromium", "Chromium", {"http", "https"}, {}, "chromium");
        addApp("brave-browser", "Brave", {"http", "https"}, {}, "brave-browser");
        addApp("vivaldi-stable", "Vivaldi", {"http", "https"}, {}, "vivaldi");
        addApp("org.mozilla.Thunderbird", "Thunderbird", {"mailto"}, {}, "mail-send");
        addApp("org.gnome.Evolution", "Evolution", {"mailto", "webcal"}, {}, "x-office-calendar");
        addApp("org.gnome.Calls", "Calls", {"tel"}, {}, "call-start");
        addApp("org.remmina.Remmina", "Remmina", {"vnc", "ssh", "sftp"}, {}, "network-server");
        // Registry values are desktop file names, which are the app IDs with ".desktop" added; the
        // three schemes here go to this program, while tel, vnc, ssh and webcal go to the other
        // programs.
        for (const char *scheme : {"http", "https", "mailto"}) {
            registry.defaults[scheme] = "com.gantrix.Brantle.desktop";
        }
        registry.defaults["tel"] = "org.gnome.Calls.desktop";
        registry.defaults["vnc"] = "org.remmina.Remmina.desktop";
        registry.defaults["ssh"] = "org.remmina.Remmina.desktop";
        registry.defaults["webcal"] = "org.gnome.Evolution.desktop";

        // the pictures show the icons of a desktop theme, as a user's desktop has one
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor")) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        context = testsupport::brantleContext(
            {{"GXQuibName", "Quib"}, {"CFBundleShortVersionString", "0.1.0"}, {"CFBundleVersion", "1"}});
        // The login item always reports on, whatever the system has.
        calls.mac.loginStatus = [] {
            return gantrix::LoginItem::Status::on;
        };
        calls.mac.board = QGuiApplication::clipboard();
        // The model is built only after `context` and `calls` are set, because it is handed both.
        model = std::make_unique<BrantleModel>(*context, DebugOptions{}, calls);
        // The settings are applied through the model's own edit, so the model holds them before
        // the default status is read.
        model->editSettings([](BrantleSettings &settings) {
            settings.onboarded = true;
            settings.cleanTracking = true;
            settings.previousHandlers["web"] = "org.mozilla.firefox";
            settings.previousHandlers["mail"] = "org.mozilla.Thunderbird";
            settings.browsers.order = {"org.mozilla.firefox", "com.google.Chrome"};
            settings.browsers.profiles["org.mozilla.firefox"] = {Profile{"work", "Work", true, false},
                Profile{"home", "Personal", true, false}};
            settings.browsers.profiles["com.google.Chrome"] = {Profile{"Default", "Person 1", true, false},
                Profile{"Profile 1", "Client A", true, false}};
            settings.fallbacks["web"] = Fallback{false, Target{"org.mozilla.firefox", "work", false, false}};
            settings.fallbacks["mail"] = Fallback{true, Target{"org.mozilla.Thunderbird", std::nullopt, false, false}};
        });
        // This runs last, once the registry defaults and settings above are in place.
        model->role().refreshDefaultStatus();
    }

    // Declared before `calls` and `model`, so members are destroyed in reverse: the model goes
    // first and the context it was handed goes last.
    std::unique_ptr<gantrix::AppContext> context;
    // This is filled from services() by its initializer, before the constructor body runs and
    // changes it.
    DesktopServices calls = services();
    std::unique_ptr<BrantleModel> model;
    SettingsWindowController::Tab tab = SettingsWindowController::Tab::general;
};

SettingsDesktop &desktop()
{
    // A function-local static is built once, on the first call, so every render shares one desktop
    // and one model; settings a render changes stay for the renders after it.
    static SettingsDesktop shared;
    return shared;
}

// The window's content on one tab, at the height the window takes for it, on the nav the window keeps.
gallery::Render window(const std::string &state, SettingsWindowController::Tab tab)
{
    // Each call of the lambda builds fresh widgets for the given colour scheme; only the model is
    // shared.
    return gallery::Render{"settings", state, [tab](gallery::ColorScheme scheme) -> std::unique_ptr<QWidget> {
                               // The nav is made without a parent and handed to the root by
                               // reference, then reparented to the root so that deleting the root
                               // frees it.
                               auto *nav = new SettingsNav;
                               nav->setTab(tab);
                               auto *root = new SettingsRoot(*desktop().model, nullptr, *nav);
                               nav->setParent(root);
                               // The root is sized to its content before the stage is made, so the
                               // stage takes exactly that size.
                               root->adjustSize();
                               auto holder = std::make_unique<gallery::Stage>(root->size(), scheme);
                               // Once reparented, the returned holder owns the root and nav, and
                               // destroying the holder frees them all.
                               root->setParent(holder.get());
                               gantrix::ViewEnv::setOffscreen(holder.get(), true);
                               return holder;
                           }};
}

// One tab whole, as tall as its content, at the width the window gives it.
gallery::Render wholeTab(const std::string &state, std::function<QWidget *()> make)
{
    return gallery::Render{"settings-tab",
        state,
        [make = std::move(make)](gallery::ColorScheme scheme) -> std::unique_ptr<QWidget> {
            QWidget *tab = make();
            // The width is fixed before the height is measured, because the height depends on it.
            tab->setFixedWidth(724);
            tab->adjustSize();
            // heightForWidth gives -1 when the widget has no height-for-width layout, so the size
            // hint's height is used instead. For example, a height of 900 gives a 760×936 stage,
            // with the tab at 18,18 and an 18 margin on every side (18+724+18=760, 18+900+18=936).
            const int height = tab->heightForWidth(724) > 0 ? tab->heightForWidth(724) : tab->sizeHint().height();
            auto holder = std::make_unique<gallery::Stage>(QSize(760, height + 36), scheme);
            tab->setParent(holder.get());
            tab->setGeometry(18, 18, 724, height);
            gantrix::ViewEnv::setOffscreen(holder.get(), true);
            gantrix::ViewEnv::setSettingsGlass(holder.get(), true);
            return holder;
        }};
}

} // namespace

std::vector<gallery::Render> gallery::settingsRenders()
{
    // The list holds three window renders and two whole-tab renders; the probe is attached next,
    // and the stop-using sheet is appended last.
    std::vector<Render> renders{
        window("general", SettingsWindowController::Tab::general),
        window("other-links", SettingsWindowController::Tab::other),
        window("about", SettingsWindowController::Tab::about),
        wholeTab("general",
            [] {
                return new GeneralTab(*desktop().model, nullptr);
            }),
        wholeTab("other-links",
            [] {
                return new OtherLinksTab(*desktop().model);
            }),
    };
    // every switch row keeps the switch's room between its title and its track
    for (Render &tab : renders) {
        // Only the whole general tab gets the probe; the window's "general" render has the piece
        // "settings" and is skipped.
        if (tab.piece == "settings-tab" && tab.state == "general") {
            // The probe returns an empty string when every row passes; otherwise it stops at the
            // first failing row and gives that row's title, or an empty one, before the fault.
            tab.probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
                for (gantrix::SettingsSwitch *row : stage.findChildren<gantrix::SettingsSwitch *>()) {
                    if (std::string fault = roomBeforeTrack(stage, image, row->rowTitle(), row->toggle());
                        !fault.empty()) {
                        return row->rowTitle().title().value_or(QString()).toStdString() + ": " + fault;
                    }
                }
                return "";
            };
        }
    }
    // The sheet is appended after the loop and is not wrapped in a Stage, so its colour scheme and
    // offscreen flag are set on the sheet itself.
    renders.push_back(Render{"settings", "stop-using", [](ColorScheme scheme) -> std::unique_ptr<QWidget> {
                                 auto sheet = std::make_unique<StopUsingSheet>(*desktop().model);
                                 gantrix::ViewEnv::setColorScheme(sheet.get(), scheme);
                                 gantrix::ViewEnv::setOffscreen(sheet.get(), true);
                                 // The sheet is sized to its content, and the render uses that
                                 // size.
                                 sheet->adjustSize();
                                 return sheet;
                             }});
    return renders;
}
