// kit-slider: a window holding the kit's slider and steppers, for the tests that read them as a screen reader does.
// The slider steps by a quarter from 0 to 1 and shows its value as a percentage, as a host sets it; the steppers
// count from 1 to 12 by 2 ("Tabs", rolling) and by 1 ("Days", typed).
#include <tuple>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/glass/GlassSlider.h"
#include "GantrixUI/glass/GlassStepper.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    gantrix::AccessibleControl::install();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kit Slider"));
    auto *column = new QVBoxLayout(&window);
    double volume = 0.5;
    gantrix::GlassSlider *slider = nullptr;
    const auto percent = [](double value) {
        return QStringLiteral("%1%").arg(qRound(value * 100));
    };
    slider = new gantrix::GlassSlider(QStringLiteral("Volume"),
        gantrix::Binding<double>{[&volume] {
                                     return volume;
                                 },
            [&volume, &slider, percent](const double &value) {
                volume = value;
                slider->setValueText(percent(value));
            }},
        {0, 1},
        0.25,
        percent(volume),
        true);
    column->addWidget(slider);
    for (const auto &[title, step, typed] :
        {std::tuple{QStringLiteral("Tabs"), 2, false}, std::tuple{QStringLiteral("Days"), 1, true}}) {
        column->addWidget(new gantrix::GlassStepper(title, gantrix::Binding<int>::held(4), {1, 12}, step, typed, {}));
    }
    window.resize(320, 160);
    window.show();
    slider->setFocus();
    return QApplication::exec();
}
