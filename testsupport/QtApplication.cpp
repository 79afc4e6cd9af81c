// Creates the offscreen Qt widget application that tests need, once per process.
#include "testsupport/QtApplication.h"

#include <cstdlib>

#include <QApplication>
#include <QScopeGuard>

#include "GantrixUI/foundation/KeyPolicy.h"

namespace testsupport
{

void ensureApplication()
{
    // the kit's windows answer keys as they do in the application
    const auto policy = qScopeGuard([] {
        gantrix::KeyPolicy::install();
    });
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
