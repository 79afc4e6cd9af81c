// The browsers and extras tabs and the add-profile sheet in their named states.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QVBoxLayout>

#include "Brantle/gallery/AppGallery.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/AddProfileSheet.h"
#include "Brantle/settings/BrowsersTab.h"
#include "Brantle/settings/ExtrasTab.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/Palette.h"
#include "GantrixUI/foundation/AppContext.h"
#include "testsupport/FakeDesktop.h"
#include "testsupport/Files.h"

namespace gallery
{

namespace
{

namespace fs = std::filesystem;
using brantle::BrantleSettings;
using brantle::Profile;

// When HOME is unset, the system temporary folder is used, so the icons and entries below always
// have a place to go.
fs::path home()
{
    const char *folder = std::getenv("HOME");
    return folder != nullptr ? fs::path(folder) : fs::temp_directory_path();
}

// a browser's icon: a rounded square of its colour with its initial
std::string iconFile(const std::string &name, const std::string &colour)
{
    // Each call rewrites gallery-icons/<name>.svg; the letter drawn is the name's first character,
    // e.g. "Zeta" gives Zeta.svg showing "Z", and an empty name gives no letter.
    const fs::path file = home() / "gallery-icons" / (name + ".svg");
    testsupport::writeText(file,
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><rect x='2' y='2' width='60' height='60' "
        "rx='16' fill='"
            + colour
            + "'/><text x='32' y='44' font-size='32' font-family='sans-serif' font-weight='bold' fill='white' "
              "text-anchor='middle'>"
            + name.substr(0, 1) + "</text></svg>");
    return file.string();
}

/// A desktop of five browsers with profiles and a copy of a sixth in a cache, over fakes, with the model on it.
struct Desktop : testsupport::FakeDesktop {
    // Members initialise in declaration order: the context first, then the fake desktop's
    // services, and the model last, built in the constructor body on both.
    std::unique_ptr<gantrix::AppContext> context = testsupport::brantleContext();
    brantle::DesktopServices calls = services();
    std::unique_ptr<brantle::BrantleModel> model;

    Desktop()
    {
        const fs::path applications = home() / ".local/share/applications";
        // the entry is on disk, as the icon of an application is only shown while its entry exists
        const auto add = [this](const std::string &desktopId,
                             const std::string &name,
                             const std::string &colour,
                             const fs::path &folder) {
            addApp(desktopId, name, {"http", "https"}, folder, iconFile(name, colour));
        };
        // Five entries go into the user's applications folder; the last one goes into a hidden
        // folder under the cache, which is the copy in a cache that the struct describes.
        add("firefox", "Firefox", "#E66000", applications);
        add("google-chrome", "Google Chrome", "#1A73E8", applications);
        add("brave-browser", "Brave", "#FB542B", applications);
        add("microsoft-edge", "Microsoft Edge", "#0C8484", applications);
        add("vivaldi-stable", "Vivaldi", "#EF3939", applications);
        add("chromium", "Chromium", "#4A7FD8", home() / ".cache/unpacked/share/applications/.old");

        model = std::make_unique<brantle::BrantleModel>(*context, brantle::DebugOptions{}, calls);
        // The settings give an order for two browsers, hide one and give profiles to four, with
        // the profiles' two flags varied across rows so the tab shows a mix of states.
        model->editSettings([](BrantleSettings &s) {
            s.browsers.order = {"org.mozilla.firefox", "com.google.Chrome"};
            s.browsers.hidden = {"com.microsoft.edgemac"};
            s.browsers.profiles["org.mozilla.firefox"] = {
                Profile{"/home/ada/.mozilla/firefox/x1k2.default-release", "Personal", true, false},
                Profile{"/home/ada/.mozilla/firefox/p9q8.work", "Work", true, true}};
            s.browsers.profiles["com.google.Chrome"] = {Profile{"Default", "Ada", true, false},
                Profile{"Profile 2", "Studio", true, false},
                Profile{"Profile 5", "Client review", false, false}};
            s.browsers.profiles["com.microsoft.edgemac"] = {Profile{"Default", "Work", true, false},
                Profile{"Profile 1", "Personal", true, false}};
            s.browsers.profiles["com.vivaldi.Vivaldi"] = {Profile{"Default", "Default", true, false}};
        });
        // One browser carries a profile problem so the tab also shows its refusal text, built from
        // the browser's name and the product name from the context.
        model->setProfileProblem(
            {{"com.brave.Browser", brantle::Words::profilesRefused("Brave", context->product().name)}});
    }
};

/// Keeps the desktop alive as long as the stage that shows it; made after the piece, so it goes after it.
class Keep final : public QObject
{
public:
    // The render lambda's shared pointer ends when it returns, so this copy, a child of the stage
    // or sheet, is the last owner and frees the Desktop with its parent.
    Keep(std::shared_ptr<Desktop> desktop, QObject *parent)
        : QObject(parent)
        , m_desktop(std::move(desktop))
    {
    }

private:
    std::shared_ptr<Desktop> m_desktop;
};

Render tabRender(std::string piece, std::string state, std::function<QWidget *(Desktop &)> build)
{
    // Each call builds a fresh Desktop, so every colour scheme gets its own model and files.
    return Render{std::move(piece), std::move(state), [build](ColorScheme scheme) {
                      auto desktop = std::make_shared<Desktop>();
                      // The 200 is only a starting height; the passes below set the real one.
                      auto stage = std::make_unique<Stage>(QSize(724, 200), scheme);
                      gantrix::ViewEnv::setOffscreen(stage.get(), true);
                      gantrix::ViewEnv::setSettingsGlass(stage.get(), true);
                      auto *layout = new QVBoxLayout(stage.get());
                      layout->setContentsMargins(18, 18, 18, 18);
                      QWidget *piece = build(*desktop);
                      layout->addWidget(piece, 0, Qt::AlignTop);
                      new Keep(desktop, stage.get());
                      // a picture of the tab at rest: the stage keeps the keyboard focus, no control shows it
                      stage->setFocusPolicy(Qt::StrongFocus);
                      stage->show();
                      stage->setFocus();
                      // as tall as the tab asks at this width once every row has told its size, so none is squeezed
                      for (int pass = 0; pass < 3; ++pass) {
                          QApplication::processEvents();
                          // The width minus 36 removes the margins of 18 on each side, e.g. 724 −
                          // 36 = 688 passed to heightForWidth; the chosen height plus 36 becomes
                          // the fixed height.
                          const int width = stage->width() - 36;
                          // heightForWidth returns -1 for widgets without a height-for-width
                          // layout, so max falls back to sizeHint.
                          const int height = std::max(piece->sizeHint().height(), piece->heightForWidth(width));
                          stage->setFixedSize(724, height + 36);
                          layout->activate();
                      }
                      // The stage leaves as a plain QWidget, taking the piece and Keep with it as
                      // children.
                      return std::unique_ptr<QWidget>(std::move(stage));
                  }};
}

Render sheetRender(std::string state, std::string app, std::string name)
{
    // The sheet is the top-level widget itself, with no stage around it, so the colour scheme,
    // accent and offscreen flag are set on it directly.
    return Render{"add-profile-sheet", std::move(state), [app, name](ColorScheme scheme) {
                      auto desktop = std::make_shared<Desktop>();
                      auto sheet = std::make_unique<brantle::AddProfileSheet>(*desktop->model,
                          brantle::AppInfo{app, name, "/usr/share/applications/x.desktop"});
                      gantrix::ViewEnv::setColorScheme(sheet.get(), scheme);
                      gantrix::ViewEnv::setAccent(sheet.get(), gantrix::Accent(gantrix::AccentPair::brantle()));
                      gantrix::ViewEnv::setOffscreen(sheet.get(), true);
                      new Keep(desktop, sheet.get());
                      // adjustSize runs before show so the picture takes the sheet's own preferred
                      // size.
                      sheet->adjustSize();
                      sheet->show();
                      return std::unique_ptr<QWidget>(std::move(sheet));
                  }};
}

} // namespace

std::vector<Render> browsersRenders()
{
    return {
        tabRender("browsers-tab",
            "profiles",
            [](Desktop &desktop) {
                return new brantle::BrowsersTab(*desktop.model);
            }),
        sheetRender("chromium", "com.google.Chrome", "Google Chrome"),
        sheetRender("firefox", "org.mozilla.firefox", "Firefox"),
        tabRender("extras-tab",
            "shortcut",
            [](Desktop &desktop) {
                // The shortcut is stored before the tab is built so the tab opens with a key
                // already set.
                desktop.model->editSettings([](BrantleSettings &s) {
                    s.clipboardShortcut = gantrix::Shortcut{40,
                        gantrix::Shortcut::Modifiers::command | gantrix::Shortcut::Modifiers::option};
                });
                return new brantle::ExtrasTab(*desktop.model);
            }),
    };
}

} // namespace gallery
