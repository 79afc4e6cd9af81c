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
#include "GantrixUI/foundation/AppContext.h"
#include "testsupport/FakeDesktop.h"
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

struct Desk : testsupport::FakeDesktop {
    // a throw-away home and XDG tree, so the model reads and writes nothing of the user's
    testsupport::TemporaryHome home;
    // handler changes and the alert sound reach nothing here
    brantle::DesktopServices desktop = services();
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
        context = testsupport::brantleContext();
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
