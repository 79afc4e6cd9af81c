// brantle-widget: the desktop widget. Shows whether Brantle routes links or is paused, and pauses or resumes it.
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QThread>

#include "BrantleCore/WordsCommands.h"
#include "BrantleShare/AppHandOff.h"
#include "BrantleWidget/BrantleWidget.h"
#include "BrantleWidget/BrantleWidgetView.h"
#include "BrantleWidget/WidgetApplication.h"
#include "GantrixKit/Bundle.h"

// BrantleWidget/Resources/Info.json, compiled in.
extern const char *const widgetInfoJson;

using namespace brantle;

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(widgetInfoJson));
    BrantleWidget::Family family = BrantleWidget::Family::small;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--family" && i + 1 < argc && std::string_view(argv[i + 1]) == "small") {
            ++i;
        } else if (arg == "--family" && i + 1 < argc && std::string_view(argv[i + 1]) == "medium") {
            family = BrantleWidget::Family::medium;
            ++i;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << Words::widgetHelp(BrantleWidget::displayName);
            return 0;
        } else {
            std::cerr << "brantle-widget: " << Words::widgetUnknownArgument(arg) << '\n'
                      << Words::widgetTryHelp() << '\n';
            return 2;
        }
    }

    AppHandOff::settleSessionBus();
    WidgetApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.gantrix.Brantle.widget"));
    BrantleWidgetView view(family);
    view.setWindowTitle(QString::fromUtf8(BrantleWidget::displayName.data(),
        static_cast<qsizetype>(BrantleWidget::displayName.size())));
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    // X11 lets a window sit on the desktop layer below the others; Wayland has no such layer for ordinary windows
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        flags |= Qt::WindowStaysOnBottomHint;
    }
    view.setWindowFlags(flags);
    QObject::connect(&view, &BrantleWidgetView::openRequested, &view, [](const QString &url) {
        // handing over may have to start Brantle first: never on the window's thread
        QThread *worker = QThread::create([text = url.toStdString()] {
            AppHandOff::open(text);
        });
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
    });
    view.showEntry(BrantleWidget::Provider::timeline().entries.front());
    if (const auto folder = BrantleWidget::container()) {
        view.watch(*folder);
    }
    view.show();
    return app.exec();
}
