// From a link with no rule to the picker on screen: the model decides to ask, the panel builds the card for the
// choices, measures and places it, and the window is shown and painted once (offscreen). 3 and 14 browsers.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include "Brantle/picker/PickerView.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Url.h"
#include "bench/PickerDesk.h"

using namespace brantle;
using bench::Desk;

namespace
{

QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_app_picker";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // never destroyed: at exit, after Qt's own statics, the application would crash on its way out
    static auto *application = new QApplication(argc, argv);
    return *application;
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
