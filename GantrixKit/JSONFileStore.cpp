#include "GantrixKit/JSONFileStore.h"

#include <ctime>
#include <new>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"

namespace gantrix::detail
{
namespace
{

namespace fs = std::filesystem;
using Status = StoreLoadOutcome::Status;

/// The local time as "yyyyMMdd-HHmmss".
std::string localStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

/// "settings.json" becomes "settings.unreadable-<stamp>.json" in the same folder.
fs::path quarantinePath(const fs::path &url)
{
    fs::path destination = url;
    destination.replace_extension();
    destination += ".unreadable-" + localStamp() + ".json";
    return destination;
}

std::string describe(const std::exception &error)
{
    if (const auto *decoding = dynamic_cast<const DecodingError *>(&error)) {
        return decoding->fullDescription();
    }
    return error.what();
}

StoreLoadOutcome moveAside(const fs::path &url, const std::string &subsystem, const std::string &reason)
{
    const Log log(subsystem, "store");
    const fs::path destination = quarantinePath(url);
    std::error_code error;
    // a second damaged file in the same second must not replace the first one moved aside
    moveWithoutReplacing(url, destination, error);
    if (error) {
        log.error("{} unreadable ({}) and not moved: {}", url.filename().string(), reason, error.message());
        return {Status::undecodable, error};
    }
    log.error("{} unreadable, moved to {}: {}", url.filename().string(), destination.filename().string(), reason);
    return {Status::movedAside, {}};
}

} // namespace

StoreLoadOutcome loadStoreFile(const fs::path &url,
    const std::string &subsystem,
    const std::function<void(const nlohmann::json &)> &decode)
{
    std::error_code readError;
    const std::string bytes = readFile(url, readError);
    if (readError) {
        return {isMissingFileError(readError) ? Status::missing : Status::unreadable, readError};
    }
    try {
        decode(Json::parseJson(bytes));
        return {Status::loaded, {}};
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &error) {
        return moveAside(url, subsystem, describe(error));
    }
}

void saveStoreFile(const fs::path &url, const nlohmann::json &document)
{
    writeFileAtomically(url, Json::writeStoreJson(document));
}

void removeStoreFile(const fs::path &url) noexcept
{
    std::error_code ignored;
    fs::remove(url, ignored);
}

} // namespace gantrix::detail
