// What the picker benchmarks share: a model on a throw-away desktop whose links with no rule ask the picker.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QPoint>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/picker/PickerPanel.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Palette.h"
#include "Platform/Accessibility.h"
#include "Platform/AppleScript.h"
#include "bench/QuietDesktop.h"
#include "testsupport/FakeAppRegistry.h"
#include "testsupport/FakeLauncher.h"
#include "testsupport/TemporaryHome.h"

namespace bench
{

using namespace brantle;

// The model asks the picker at a fixed point, as the application does at the pointer.
struct Views final : ModelViews {
    PickerPanel *picker = nullptr;
    void showPicker(const PickerRequest &request) override { picker->show(request, QPoint(400, 300)); }
    void lostDefault() override { }
    void needsAccess() override { }
    void openSettings() override { }
};

struct Desk {
    // a throw-away home and XDG tree, so the model reads and writes nothing of the user's
    testsupport::TemporaryHome home;
    testsupport::FakeAppRegistry registry;
    testsupport::FakeLauncher launcher;
    platform::UnavailableAccessibility accessibility;
    platform::UnavailableAppleScript appleScript;
    // handler changes and the alert sound do nothing here
    brantle::DesktopServices desktop = bench::quietDesktop(registry, launcher, accessibility, appleScript);
    std::unique_ptr<gantrix::AppContext> context;
    std::unique_ptr<BrantleModel> model;
    PickerPanel picker{[] {
        return false;
    }};
    Views views;

    explicit Desk(int browsers)
    {
        setenv("GANTRIX_TEST_DESKTOP", "1", 1);
        std::filesystem::create_directories(home.root() / "apps");
        for (int i = 0; i < browsers; ++i) {
            const std::string id = "browser" + std::to_string(i);
            const std::filesystem::path file = home.root() / "apps" / (id + ".desktop");
            std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Browser " << i << "\nExec=true %U\n";
            registry.add(
                {"", id + ".desktop", "Browser " + std::to_string(i), file.string(), "web-browser", "true %U", ""},
                {"http", "https"});
        }
        context = std::make_unique<gantrix::AppContext>("com.gantrix.Brantle",
            gantrix::AccentPair::brantle(),
            gantrix::OwnerConfig{},
            std::vector<std::string>{},
            false);
        model = std::make_unique<BrantleModel>(*context, DebugOptions{}, desktop);
        BrantleSettings settings;
        settings.rules.clear();
        settings.fallbacks["web"] = Fallback{true, std::nullopt};
        model->setSettings(std::move(settings));
        picker.model = model.get();
        views.picker = &picker;
        model->setViews(&views);
    }

    ~Desk()
    {
        model->setViews(nullptr);
        picker.dismiss();
        model.reset();
    }
};

} // namespace bench
