// The interface kit's tests use the shared test support under their earlier names, and show windows active.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "testsupport/QtApplication.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

namespace SeamTestSupport
{

using testsupport::ensureApplication;
using testsupport::waitUntil;
/// HOME and every XDG variable point into a fresh temporary folder while it lives.
using TempHome = testsupport::TemporaryHome;

/// Shows `widget` in an active window so that its window shortcuts answer keys.
inline void showActive(QWidget &widget)
{
    widget.show();
    QApplication::setActiveWindow(&widget);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

} // namespace SeamTestSupport
