#pragma once

// The picker of a real instance on an X server of its own: the instance runs as a child process in the test's
// session bus with fake browsers that write down what they were given; links reach it over the bus as any
// program hands them, and the keys come from a second X client (xdotool), as from a keyboard.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRect>

#include "Brantle/tests/x11/LiveInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/InstanceAddress.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

namespace brantle::x11test
{

using testsupport::readText;
using testsupport::waitUntil;

inline const QPoint pointer(400, 300);

inline QStringList qtArguments(const std::vector<std::string> &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments) {
        list.append(QString::fromStdString(argument));
    }
    return list;
}

// Chrome, Firefox and Brave are installed, in that order; links with no rule ask, and go to Brave when routing is
// paused.
class PickerX11 : public testsupport::LiveInstanceTest
{
protected:
    // generous: on a loaded machine the instance can take long to start
    static constexpr auto deadline = std::chrono::milliseconds(60000);

    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        static int counter = 0;
        m_busName = "org.gantrix.Test.Picker" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
        std::filesystem::create_directories(m_home->applications());
        for (const auto &[id, name] : std::vector<std::pair<std::string, std::string>>{{"google-chrome", "Chrome"},
                 {"firefox", "Firefox"},
                 {"brave-browser", "Brave"}}) {
            m_browsers[id] =
                testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), id, name).program;
        }
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));

        BrantleSettings settings;
        settings.rules.clear();
        settings.onboarded = true;
        settings.browsers.order = {"com.google.Chrome", "org.mozilla.firefox", "com.brave.Browser"};
        settings.fallbacks["web"] = Fallback{true, Target{"com.brave.Browser", std::nullopt, false, false}};
        testsupport::writeText(m_home->configHome() / "com.gantrix.Brantle/settings.json",
            gantrix::Json::writeStoreJson(settings.toJson()));

        useTestName(QString::fromStdString(m_busName));
        ASSERT_TRUE(startInstance(deadline));
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
    }

    // Hands links to the instance over the bus, as the desktop's opener does.
    void open(const std::vector<std::string> &links)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
            QString::fromStdString(platform::InstanceAddress::pathFor(m_busName)),
            QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Open"));
        call.setArguments({qtArguments(links), QVariantMap()});
        const QDBusMessage answer = m_bus->connection().call(call, QDBus::Block, static_cast<int>(deadline.count()));
        ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    }

    // The picker's window while it is on screen, and whether it holds the keyboard; none when it is not shown.
    struct Shown {
        QRect frame;
        bool focused = false;
    };
    std::optional<Shown> pickerWindow() const
    {
        const std::optional<std::string> id = visibleWindow(QStringLiteral("Brantle Picker"));
        if (!id) {
            return std::nullopt;
        }
        const std::optional<QRect> frame = windowFrame(*id);
        if (!frame) {
            return std::nullopt;
        }
        return Shown{*frame, focusedWindow() == id};
    }

    // The picker's frame once it is on screen and has the keyboard: keys typed before that go elsewhere, however
    // soon after the window appears.
    std::optional<QRect> waitForPicker()
    {
        std::optional<QRect> frame;
        waitUntil(
            [&] {
                const std::optional<Shown> shown = pickerWindow();
                if (shown && shown->focused) {
                    frame = shown->frame;
                }
                return frame.has_value();
            },
            deadline);
        return frame;
    }

    void waitForPickerGone()
    {
        EXPECT_TRUE(waitUntil(
            [this] {
                return !pickerWindow();
            },
            deadline));
    }

    void key(const std::string &keys) const
    {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromStdString(keys)})) << "xdotool key " << keys;
    }

    // The arguments of every start of the browser `id` (its desktop ID) that got `link`.
    std::vector<std::vector<std::string>> startsWith(const std::string &id, const std::string &link) const
    {
        std::vector<std::vector<std::string>> found;
        for (const std::vector<std::string> &start : m_browsers.at(id).starts()) {
            if (std::find(start.begin(), start.end(), link) != start.end()) {
                found.push_back(start);
            }
        }
        return found;
    }

    bool opened(const std::string &id, const std::string &link) const { return !startsWith(id, link).empty(); }

    bool openedAnywhere(const std::string &link) const
    {
        for (const auto &[id, program] : m_browsers) {
            if (program.logged(link)) {
                return true;
            }
        }
        return false;
    }

    std::map<std::string, testsupport::RecordingProgram> m_browsers;
    std::string m_busName;
};

} // namespace brantle::x11test
