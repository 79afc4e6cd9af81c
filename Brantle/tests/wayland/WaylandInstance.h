// A real instance of the program under the test program's headless sway: it runs on Qt's Wayland platform, takes
// keys from the test keyboard (a virtual keyboard with the compositor's own keymap) and is seen through sway's
// window tree, as a user of a tiling desktop would see it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include "Brantle/tests/x11/LiveInstance.h"
#include "testsupport/EndsWithProgram.h"
#include "testsupport/SwaySession.h"
#include "testsupport/WaitUntil.h"

namespace testsupport
{

/// `environment` with the frame hold (testsupport/wayland/FrameAnswerHold.cpp, built beside `program`) loaded into
/// the programs it starts: a close that comes as a frame is answered meets that answer nearly every time.
inline ::testing::AssertionResult holdingFrames(const std::filesystem::path &program, QProcessEnvironment &environment)
{
    const std::filesystem::path hold = program.parent_path().parent_path() / "testsupport/libframe-answer-hold.so";
    if (!std::filesystem::exists(hold)) {
        return ::testing::AssertionFailure() << "the frame hold is not built at " << hold;
    }
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(hold.string()));
    return ::testing::AssertionSuccess();
}

/// Sends `instance` SIGTERM, as a session that ends does: success once it has ended by itself with status 0 within
/// `within`, else what it did instead.
inline ::testing::AssertionResult endsCleanlyOnSigterm(QProcess &instance, std::chrono::milliseconds within)
{
    instance.terminate();
    if (!waitUntil(
            [&] {
                return instance.state() == QProcess::NotRunning;
            },
            within)) {
        return ::testing::AssertionFailure() << "the instance told to quit was still there";
    }
    if (instance.exitStatus() != QProcess::NormalExit) {
        return ::testing::AssertionFailure() << "it crashed";
    }
    if (instance.exitCode() != 0) {
        return ::testing::AssertionFailure() << "it ended with status " << instance.exitCode();
    }
    return ::testing::AssertionSuccess();
}

/// A live-instance fixture `Base` whose instance, and every program its tests start, hears frames answered late.
template<class Base>
class FramesHeld : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(holdingFrames(this->m_program, this->m_environment));
    }
};

/// A window in sway's tree.
struct SwayWindow {
    /// Where its content is on the output (without sway's border or title bar).
    QRect frame;
    bool floating = false;
    bool focused = false;
    /// Asking for attention (sway's answer to an activation it does not let take the focus).
    bool urgent = false;
};

class WaylandInstanceTest : public LiveInstanceTest
{
protected:
    // generous: on a loaded machine the instance can take long to start
    static constexpr std::chrono::milliseconds deadline{60000};

    std::string displayProblem() const override { return waylandFailure(); }
    QStringList tools() const override { return {QStringLiteral("swaymsg")}; }

    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_keyboard = m_program.parent_path().parent_path() / "testsupport/virtual-keyboard";
        ASSERT_TRUE(std::filesystem::exists(m_keyboard)) << "the test keyboard is not built at " << m_keyboard;
        m_environment.remove(QStringLiteral("DISPLAY"));
        // A keyboard and a pointer plugged in before the instance starts, as a machine's are: the instance binds them
        // at its start. Without them each typing would plug a keyboard in just before its keys, which a busy instance
        // may not have bound yet when they come, and loses.
        m_plugged.setProcessEnvironment(m_environment);
        m_plugged.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTestProgram(m_plugged);
        m_plugged.start(QString::fromStdString(m_keyboard.string()), {QStringLiteral("--stay")});
        ASSERT_TRUE(waitUntil(
                        [this] {
                            return m_plugged.canReadLine() || m_plugged.state() == QProcess::NotRunning;
                        },
                        deadline)
            && m_plugged.readLine().trimmed() == "ready")
            << "the test keyboard could not be plugged in";
    }

    void TearDown() override
    {
        LiveInstanceTest::TearDown();
        m_plugged.closeWriteChannel();
        if (!m_plugged.waitForFinished(5000)) {
            m_plugged.kill();
            m_plugged.waitForFinished(5000);
        }
    }

    /// Types keys (`1`, `shift+1`, `Escape`, `ctrl+Next`) into the focused window, a little apart.
    void keys(const QStringList &names, int apartMs = 60) const
    {
        QStringList arguments{QStringLiteral("--delay"), QString::number(apartMs)};
        arguments.append(names);
        const auto [status, printed] = run(QString::fromStdString(m_keyboard.string()), arguments);
        EXPECT_EQ(status, 0) << "virtual-keyboard " << arguments.join(QLatin1Char(' ')).toStdString();
    }

    /// Clicks the left button at `at` (output coordinates) with a pointer of the test keyboard's own, the keyboard
    /// holding `held` (`shift`, `ctrl`, ...) meanwhile.
    void click(QPoint at, const QStringList &held = {}) const
    {
        QStringList arguments;
        for (const QString &modifier : held) {
            arguments << QStringLiteral("--hold") << modifier;
        }
        arguments << QStringLiteral("--click") << QString::number(at.x()) << QString::number(at.y())
                  << QString::number(output().width()) << QString::number(output().height());
        const auto [status, printed] = run(QString::fromStdString(m_keyboard.string()), arguments);
        EXPECT_EQ(status, 0) << "virtual-keyboard " << arguments.join(QLatin1Char(' ')).toStdString();
    }

    /// The visible window titled exactly `title` in sway's tree; none while there is none.
    std::optional<SwayWindow> swayWindow(const std::string &title) const
    {
        const auto [status, printed] =
            run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
        if (status != 0) {
            return std::nullopt;
        }
        const nlohmann::json tree = nlohmann::json::parse(printed, nullptr, false);
        std::optional<SwayWindow> found;
        const std::function<void(const nlohmann::json &, bool)> walk = [&](const nlohmann::json &node, bool floating) {
            if (found || !node.is_object()) {
                return;
            }
            if (node.value("name", nlohmann::json()).is_string() && node.value("name", std::string()) == title
                && node.value("visible", false)) {
                const nlohmann::json &rect = node["rect"];
                const nlohmann::json &inner = node["window_rect"];
                found = SwayWindow{QRect(rect.value("x", 0) + inner.value("x", 0),
                                       rect.value("y", 0) + inner.value("y", 0),
                                       inner.value("width", 0),
                                       inner.value("height", 0)),
                    floating,
                    node.value("focused", false),
                    node.value("urgent", false)};
                return;
            }
            for (const nlohmann::json &child : node.value("nodes", nlohmann::json::array())) {
                walk(child, floating);
            }
            for (const nlohmann::json &child : node.value("floating_nodes", nlohmann::json::array())) {
                walk(child, true);
            }
        };
        walk(tree, false);
        return found;
    }

    /// The window titled `title` once it is on screen and has the keyboard: keys typed before that go elsewhere.
    std::optional<SwayWindow> waitForFocused(const std::string &title) const
    {
        std::optional<SwayWindow> shown;
        waitUntil(
            [&] {
                shown = swayWindow(title);
                return shown && shown->focused;
            },
            deadline);
        return shown && shown->focused ? shown : std::nullopt;
    }

    bool waitForGone(const std::string &title) const
    {
        return waitUntil(
            [&] {
                return !swayWindow(title);
            },
            deadline);
    }

    /// The output's size: sway's one headless output.
    static QRect output() { return {0, 0, 1280, 800}; }

    std::filesystem::path m_keyboard;
    QProcess m_plugged;
};

} // namespace testsupport
