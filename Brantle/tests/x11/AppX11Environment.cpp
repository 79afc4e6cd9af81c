// The one X11 set-up of the application's live-window tests: an Xvfb server of their own and a widget application.
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

#include "Platform/tests/x11/XvfbSession.h"

namespace
{

[[maybe_unused]] const auto *const x11 =
    ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment([](int &argc, char **argv) {
        return std::make_unique<QApplication>(argc, argv);
    }));

} // namespace
