// The clipboard tests' live instance (X11, Wayland): a clipboard owner of the tests started beside it, and the
// command `brantle open-clipboard` run against it.
#pragma once

#include <filesystem>
#include <string>

#include <QProcess>
#include <QStringList>

#include "testsupport/EndsWithProgram.h"
#include "testsupport/WaitUntil.h"

namespace testsupport
{

/// A live-instance fixture (`Base`: a picker instance on X11 or Wayland) with a clipboard owner of its own.
template<class Base>
class ClipboardInstance : public Base
{
protected:
    void TearDown() override
    {
        disown();
        Base::TearDown();
    }

    /// Starts the tests' clipboard owner `program` (its name in the build's testsupport folder) with `arguments`;
    /// true once it holds the clipboard.
    bool own(const char *program, const QStringList &arguments)
    {
        const std::filesystem::path owner = this->m_program.parent_path().parent_path() / "testsupport" / program;
        m_owner.setProcessEnvironment(this->m_environment);
        m_owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTestProgram(m_owner);
        m_owner.start(QString::fromStdString(owner.string()), arguments);
        if (!m_owner.waitForStarted()) {
            return false;
        }
        bool ready = false;
        return waitUntil(
            [this, &ready] {
                m_owner.waitForReadyRead(100);
                ready = ready || (m_owner.canReadLine() && m_owner.readLine() == "ready\n");
                return ready;
            },
            Base::deadline);
    }

    /// Ends the owner; the clipboard is then empty.
    void disown()
    {
        if (m_owner.state() != QProcess::NotRunning) {
            m_owner.kill();
            m_owner.waitForFinished();
        }
    }

    struct Run {
        int status = -1;
        std::string err;
    };

    /// `brantle open-clipboard` run to its end, with what it printed on stderr.
    Run openClipboard() const
    {
        QProcess command;
        command.setProcessEnvironment(this->m_environment);
        command.start(QString::fromStdString(this->m_program.string()), {QStringLiteral("open-clipboard")});
        if (!command.waitForFinished(static_cast<int>(Base::deadline.count()))) {
            command.kill();
            command.waitForFinished();
            return {};
        }
        return {command.exitCode(), command.readAllStandardError().toStdString()};
    }

    QProcess m_owner;
};

} // namespace testsupport
