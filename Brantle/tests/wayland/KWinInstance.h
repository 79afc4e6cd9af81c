// A real instance of the program under the test program's headless KWin (a compositor that prevents focus
// stealing and looks each connecting program up), one KWin for every test of a suite; keys are typed through
// KWin's fake input.
#pragma once

#include <filesystem>

#include <QStringList>

#include "Brantle/tests/wayland/CompositorInstance.h"
#include "testsupport/KWinSession.h"

namespace testsupport
{

/// A live-instance fixture whose instance and helpers run under the suite's headless KWin.
class KWinInstanceTest : public CompositorInstanceTest<KWinSession>
{
protected:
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
};

} // namespace testsupport
