// The picker's live-window tests (X11, Wayland) start from one home: Chrome, Firefox and Brave are installed, in that
// order, each with a picture for its icon and writing down what it was started with; links with no rule ask, and go
// to Brave when routing is paused.
// Links reach the instance over the bus as any program hands them.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/InstanceAddress.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

namespace testsupport
{

/// A live-instance fixture (`Base`: the X11 or the Wayland one) whose instance runs in the picker's home under a
/// test name of its own.
template<class Base>
class PickerInstance : public Base
{
protected:
    // generous: on a loaded machine the instance can take long to start
    static constexpr auto deadline = std::chrono::milliseconds(60000);

    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) {
            return;
        }
        static int counter = 0;
        m_busName = "org.gantrix.Test.Picker" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
        std::filesystem::create_directories(this->m_home->applications());
        for (const auto &[id, name] : std::vector<std::pair<std::string, std::string>>{{"google-chrome", "Chrome"},
                 {"firefox", "Firefox"},
                 {"brave-browser", "Brave"}}) {
            const RecordingBrowser browser =
                writeRecordingBrowser(this->m_home->applications(), this->m_home->root(), id, name);
            m_browsers[id] = browser.program;
            // a real picture, as an installed browser has: the tile paints it
            const std::filesystem::path icon = this->m_home->root() / (id + ".png");
            QImage picture(64, 64, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv(static_cast<int>(m_browsers.size()) * 100, 200, 220));
            ASSERT_TRUE(picture.save(QString::fromStdString(icon.string())));
            std::ofstream(browser.desktopFile, std::ios::app) << "Icon=" << icon.string() << "\n";
        }
        ASSERT_TRUE(updateDesktopDatabase(this->m_home->applications()));

        brantle::BrantleSettings settings;
        settings.rules.clear();
        settings.onboarded = true;
        settings.browsers.order = {"com.google.Chrome", "org.mozilla.firefox", "com.brave.Browser"};
        settings.fallbacks["web"] =
            brantle::Fallback{true, brantle::Target{"com.brave.Browser", std::nullopt, false, false}};
        this->writeSettings(settings);

        this->useTestName(QString::fromStdString(m_busName));
        // started as the session starts it at login: no Settings window comes up after a picker to take its keys
        this->m_environment.insert(QStringLiteral("DESKTOP_AUTOSTART_ID"), QStringLiteral("picker-tests"));
        ASSERT_TRUE(this->startInstance(deadline));
    }

    // Hands links to the instance over the bus, as the desktop's opener does.
    void open(const std::vector<std::string> &links)
    {
        QStringList arguments;
        for (const std::string &link : links) {
            arguments.append(QString::fromStdString(link));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
            QString::fromStdString(platform::InstanceAddress::pathFor(m_busName)),
            QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Open"));
        call.setArguments({arguments, QVariantMap()});
        const QDBusMessage answer =
            this->m_bus->connection().call(call, QDBus::Block, static_cast<int>(deadline.count()));
        ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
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

    std::map<std::string, RecordingProgram> m_browsers;
    std::string m_busName;
};

} // namespace testsupport
