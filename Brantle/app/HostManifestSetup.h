// HostManifestSetup: the browsers' host manifests an installed Brantle writes at its start where they are missing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QObject;
class QProcess;

namespace brantle::HostManifestSetup
{

/// The browsers' native-messaging host installed beside the program file `program`, when it is there and may be
/// run. A build tree keeps the two programs in different folders, so only an installed Brantle finds it.
std::optional<std::filesystem::path> hostBeside(const std::filesystem::path &program);

/// Starts the host beside `program` to write the manifests missing for this user's browsers, never over one that is
/// there (a package's install cannot write into the user's folders). It runs on its own while the start goes on,
/// and says in the log when it could not; nothing is started without a host beside `program`.
QProcess *writeMissing(const std::filesystem::path &program, const std::string &bundleId, QObject *parent);

} // namespace brantle::HostManifestSetup
