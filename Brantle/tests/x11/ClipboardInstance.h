// The clipboard tests' live instance (X11, Wayland): a clipboard owner of the tests started beside it, and the
// command `brantle open-clipboard` run against it.
#pragma once

#include <filesystem>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStringList>

#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"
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

    /// Calls the instance's scripting action `method` with `arguments` on `bus` without waiting for its answer, which
    /// comes within the time a forwarder waits or not at all; a call `namingItsInterface` false has no interface
    /// field, which the bus delivers all the same.
    QDBusPendingCall callAction(QDBusConnection bus,
        const char *method,
        const QVariantList &arguments,
        bool namingItsInterface = true) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(this->m_busName),
            QString::fromStdString(platform::InstanceAddress::pathFor(this->m_busName)),
            namingItsInterface ? QStringLiteral("com.gantrix.Brantle.Actions") : QString(),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        return bus.asyncCall(call, static_cast<int>(platform::InstanceClient::replyDeadline.count()));
    }

    QProcess m_owner;
};

} // namespace testsupport
