// HostManifestSetup: the browsers' host manifests an installed Brantle writes at its start where they are missing.
#include "Brantle/app/HostManifestSetup.h"

#include <unistd.h>

#include <QProcess>

#include "GantrixKit/Log.h"

namespace brantle::HostManifestSetup
{

namespace
{

constexpr const char *hostProgram = "brantle-native-host";

} // namespace

std::optional<std::filesystem::path> hostBeside(const std::filesystem::path &program)
{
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
    auto *process = new QProcess(parent);
    process->setProgram(QString::fromStdString(host->string()));
    process->setArguments({QStringLiteral("--install-manifests"), QStringLiteral("--keep-existing")});
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, bundleId](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            gantrix::Log(bundleId, "extension")
                .error("the browsers' host manifests were not all written: {}",
                    process->readAllStandardError().trimmed().toStdString());
        }
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, bundleId](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            gantrix::Log(bundleId, "extension")
                .error("the browsers' host could not be started: {}", process->errorString().toStdString());
            process->deleteLater();
        }
    });
    process->start();
    return process;
}

} // namespace brantle::HostManifestSetup
