// From a link with no rule to the picker on screen: the model decides to ask, the panel builds the card for the
// choices, measures and places it, and the window is shown and painted once (offscreen). 3 and 14 browsers.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/picker/PickerPanel.h"
#include "Brantle/picker/PickerView.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Palette.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/foundation/AppContext.h"
#include "Platform/Accessibility.h"
#include "Platform/AppleScript.h"
#include "bench/QuietDesktop.h"
#include "testsupport/FakeAppRegistry.h"
#include "testsupport/FakeLauncher.h"
#include "testsupport/TemporaryHome.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_app_picker";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(argc, argv);
    return application;
}

// Counts the card's paints.
class PaintCount final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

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
    DesktopServices desktop = bench::quietDesktop(registry, launcher, accessibility, appleScript);
    std::unique_ptr<gantrix::AppContext> context;
    std::unique_ptr<BrantleModel> model;
    PickerPanel picker{[] {
        return false;
    }};
    Views views;

    explicit Desk(int browsers)
    {
        setenv("GANTRIX_TEST_DESKTOP", "1", 1);
        fs::create_directories(home.root() / "apps");
        for (int i = 0; i < browsers; ++i) {
            const std::string id = "browser" + std::to_string(i);
            const fs::path file = home.root() / "apps" / (id + ".desktop");
            std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Browser " << i << "\nExec=true %U\n";
            registry.add({"", id + ".desktop", "Browser " + std::to_string(i), file.string(), "", "true %U", ""},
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

void arrivalToPainted(benchmark::State &state)
{
    app();
    Desk desk(static_cast<int>(state.range(0)));
    PaintCount painted;
    desk.picker.root()->installEventFilter(&painted);
    const Request request{*gantrix::Url::parse("https://docs.example.com/guide?utm_source=mail&id=7"),
        Source{Source::App{"org.example.Mail"}},
        Keys{}};
    for (auto _ : state) {
        painted.paints = 0;
        desk.model->road().handle(request, false, gantrix::uptimeSeconds());
        while (painted.paints == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        state.PauseTiming();
        // the link is dropped and the panel put away, as Escape does, before the next one
        desk.picker.cancel();
        desk.picker.panel()->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(arrivalToPainted)->Arg(3)->Arg(14)->Unit(benchmark::kMillisecond);
