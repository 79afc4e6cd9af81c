// HostManifestSetup: the browsers' host manifests an installed Brantle writes at its start where they are missing.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

class QObject;
class QProcess;

namespace brantle::HostManifestSetup
{

/// How long quitting waits for the writer to finish: writing a few small files takes a small part of it.
inline constexpr std::chrono::milliseconds finishWithin{3000};

/// The browsers' native-messaging host installed beside the program file `program`, when it is there and may be
/// run. A build tree keeps the two programs in different folders, so only an installed Brantle finds it.
std::optional<std::filesystem::path> hostBeside(const std::filesystem::path &program);

/// Starts the host beside `program` to write the manifests missing for this user's browsers, never over one that is
/// there (a package's install cannot write into the user's folders). It runs on its own while the start goes on;
/// when the application quits it is given `finishWithin` to finish (see `finish`). The log says why when the
/// manifests were not all written; nothing is started without a host beside `program`.
QProcess *writeMissing(const std::filesystem::path &program, const std::string &bundleId, QObject *parent);

/// Waits up to `within` for a writer `writeMissing` started to finish; one still running then is stopped, and the
/// log says the manifests were not all written because Brantle quit first.
void finish(QProcess *writer, std::chrono::milliseconds within = finishWithin);

} // namespace brantle::HostManifestSetup
