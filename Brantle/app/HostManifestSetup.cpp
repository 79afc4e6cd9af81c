// HostManifestSetup: the browsers' host manifests an installed Brantle writes at its start where they are missing.
#include "Brantle/app/HostManifestSetup.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QVariant>

#include "GantrixKit/Log.h"

namespace brantle::HostManifestSetup
{

namespace
{

constexpr const char *hostProgram = "brantle-native-host";
// set on a writer stopped because the application quits first
constexpr const char *stoppedAtQuit = "brantleStoppedAtQuit";

// Why the writer did not write every manifest: what it said, else how it ended.
std::string reason(QProcess &writer, int code, QProcess::ExitStatus status)
{
    // finish() sets this property only on a writer it had to kill, so that case is reported first,
    // ahead of anything the killed process wrote or its crash status.
    if (writer.property(stoppedAtQuit).toBool()) {
        return "Brantle quit before the writer had finished";
    }
    // The writer's own error output, trimmed, is preferred over a generic description of how it
    // ended; an empty or whitespace-only output falls through.
    const std::string said = writer.readAllStandardError().trimmed().toStdString();
    if (!said.empty()) {
        return said;
    }
    // A crash has no meaningful exit code, so only a normal exit reports its code, e.g. "the
    // writer ended with status 2".
    if (status != QProcess::NormalExit) {
        return "the writer was stopped before it had finished";
    }
    return "the writer ended with status " + std::to_string(code);
}

} // namespace

std::optional<std::filesystem::path> hostBeside(const std::filesystem::path &program)
{
    // The error_code overload keeps a folder that cannot be read from throwing; any failure counts
    // as no host. access() with X_OK then requires execute permission for this user.
    const std::filesystem::path host = program.parent_path() / hostProgram;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host, ec) || ::access(host.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return host;
}

QProcess *writeMissing(const std::filesystem::path &program, const std::string &bundleId, QObject *parent)
{
    const auto host = hostBeside(program);
    if (!host) {
        return nullptr;
    }
    // The parent owns it until one of the handlers below calls deleteLater; a caller may use the
    // returned pointer only until then.
    auto *process = new QProcess(parent);
    process->setProgram(QString::fromStdString(host->string()));
    process->setArguments({QStringLiteral("--install-manifests"), QStringLiteral("--keep-existing")});
    // Standard input is the null device, so the host never waits on the terminal for input.
    process->setStandardInputFile(QProcess::nullDevice());
    // Success is silent; a crash or a non-zero code logs the reason. The process deletes itself
    // either way.
    QObject::connect(process, &QProcess::finished, process, [process, bundleId](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            gantrix::Log(bundleId, "extension")
                .error("the browsers' host manifests were not all written: {}", reason(*process, code, status));
        }
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, bundleId](QProcess::ProcessError error) {
        // Only a failed start deletes here, because Qt emits no finished signal in that case;
        // after other errors finished still comes and deletes it.
        if (error == QProcess::FailedToStart) {
            gantrix::Log(bundleId, "extension")
                .error("the browsers' host could not be started: {}", process->errorString().toStdString());
            process->deleteLater();
        }
    });
    // a quit right after the start would otherwise stop it halfway, with nothing said
    if (QCoreApplication::instance() != nullptr) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process] {
            finish(process);
        });
    }
    process->start();
    return process;
}

void finish(QProcess *writer, std::chrono::milliseconds within)
{
    if (writer->state() == QProcess::NotRunning) {
        return;
    }
    if (writer->waitForFinished(static_cast<int>(within.count()))) {
        return;
    }
    // Set before the kill so that reason(), called from the finished handler, reports the quit
    // instead of the crash.
    writer->setProperty(stoppedAtQuit, true);
    writer->kill();
    // Waits for the killed process to end so its finished handler runs and logs before the quit
    // goes on.
    writer->waitForFinished();
}

} // namespace brantle::HostManifestSetup
