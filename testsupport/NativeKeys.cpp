// Sends key events into the application as the window system does, with scan codes and times of their own.
#include "testsupport/NativeKeys.h"

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport
{
namespace
{

// The time of the next event, in milliseconds: held keys repeat about 25 times a second.
unsigned long nextTime()
{
    static unsigned long time = 100000;
    time += 40;
    return time;
}

QString textOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        return {};
    }
}

void deliver(const NativeKey &key, QEvent::Type type, unsigned long time, bool repeat)
{
    // a window the last key opened takes the keys first
    QCoreApplication::processEvents();
    if (QGuiApplication::focusWindow() == nullptr) {
        // as a desktop does, the keys go back to a window of the program once the one that had them closed
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (shown->isVisible() && shown->windowType() != Qt::Popup && shown->windowType() != Qt::ToolTip) {
                QApplication::setActiveWindow(shown);
                EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
                break;
            }
        }
    }
    QWindow *window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keys";
    QWindowSystemInterface::handleExtendedKeyEvent(window,
        time,
        type,
        key.key,
        key.modifiers,
        key.scan,
        0,
        0,
        key.modifiers & Qt::ControlModifier ? QString() : textOf(key.key),
        repeat);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

} // namespace

void sendNativeKey(const NativeKey &key, bool down, bool repeat)
{
    deliver(key, down ? QEvent::KeyPress : QEvent::KeyRelease, nextTime(), repeat);
}

void tapNativeKey(const NativeKey &key)
{
    sendNativeKey(key, true);
    sendNativeKey(key, false);
}

void showWithKeys(QWidget &window, QWidget *focus)
{
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    if (focus != nullptr) {
        focus->setFocus();
    } else if (QWidget *focused = window.focusWidget()) {
        focused->clearFocus();
    }
}

void repeatKey(const NativeKey &key, int repeats, Repeats how)
{
    // each repeat is a release and a press of one time, as Qt gives them on X11 (and on Wayland, flagged)
    const bool flagged = how == Repeats::flagged;
    for (int i = 0; i < repeats; ++i) {
        const unsigned long time = nextTime();
        deliver(key, QEvent::KeyRelease, time, flagged);
        deliver(key, QEvent::KeyPress, time, flagged);
    }
}

void holdKey(const NativeKey &key, int repeats, Repeats how)
{
    sendNativeKey(key, true);
    repeatKey(key, repeats, how);
    sendNativeKey(key, false);
}

} // namespace testsupport
