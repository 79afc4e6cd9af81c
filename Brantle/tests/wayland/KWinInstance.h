// A real instance of the program under the test program's headless KWin (a compositor that prevents focus
// stealing and looks each connecting program up), one KWin for every test of a suite; keys are typed through
// KWin's fake input.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <QStringList>

#include "Brantle/tests/x11/LiveInstance.h"
#include "testsupport/KWinSession.h"
#include "testsupport/SwaySession.h"

namespace testsupport
{

/// A live-instance fixture whose instance and helpers run under the suite's headless KWin.
class KWinInstanceTest : public LiveInstanceTest
{
protected:
    static constexpr std::chrono::milliseconds deadline{60000};

    static void SetUpTestSuite()
    {
        if (waylandFailure().empty()) {
            s_kwin = std::make_unique<KWinSession>();
        }
    }
    static void TearDownTestSuite() { s_kwin.reset(); }

    std::string displayProblem() const override
    {
        if (!waylandFailure().empty()) {
            return waylandFailure();
        }
        return s_kwin == nullptr || !s_kwin->running()
            ? "no headless KWin could be started: " + (s_kwin != nullptr ? s_kwin->failure() : std::string())
            : std::string();
    }
    QStringList tools() const override { return {}; }

    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.remove(QStringLiteral("SWAYSOCK"));
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromStdString(s_kwin->display()));
    }

    /// Types keys (`1`, `Return`) into the window that has the keyboard, through KWin's fake input; true when
    /// they were sent.
    bool keyboard(const QStringList &names) const
    {
        const std::filesystem::path typist = m_program.parent_path().parent_path() / "testsupport/virtual-keyboard";
        return run(QString::fromStdString(typist.string()),
                   QStringList{QStringLiteral("--delay"), QStringLiteral("60")} + names)
                   .first
            == 0;
    }

    static inline std::unique_ptr<KWinSession> s_kwin;
};

} // namespace testsupport
