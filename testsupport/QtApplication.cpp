// Creates the offscreen Qt widget application that tests need, once per process.
#include "testsupport/QtApplication.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>

#include "GantrixUI/foundation/KeyPolicy.h"
#include "testsupport/PainterWarnings.h"

namespace testsupport
{

namespace
{

QtMessageHandler previousHandler = nullptr;

// A painter warning is a drawing fault (a second painter on one device leaves a frame half drawn, or crashes), so
// it fails the test that caused it; every message still goes on to the handler before.
void failOnPainterWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isPainterWarning(message.toStdString())) {
        ADD_FAILURE() << "Qt complained about painting: " << message.toStdString();
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

} // namespace

void failOnPainterWarnings()
{
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(failOnPainterWarning);
        return true;
    }();
    (void)installed;
}

void ensureApplication()
{
    // the kit's windows answer keys as they do in the application
    const auto policy = qScopeGuard([] {
        gantrix::KeyPolicy::install();
    });
    failOnPainterWarnings();
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tests";
    static char *argv[] = {name, nullptr};
    // never destroyed: at exit, objects Qt keeps in its own statics (input devices) may already be gone
    static const QApplication *const app = new QApplication(argc, argv);
    (void)app;
}

} // namespace testsupport
