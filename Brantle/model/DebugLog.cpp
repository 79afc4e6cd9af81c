// The texts of the link log lines and the writer of the debug link log's JSON events.
#include "Brantle/model/DebugLog.h"

#include <cerrno>
#include <variant>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Brantle/model/Opener.h"
#include "BrantleCore/Decision.h"
#include "BrantleCore/Destination.h"
#include "BrantleCore/Source.h"
#include "GantrixKit/Json.h"

namespace brantle::DebugLog
{

namespace
{

// The text is wrapped exactly as given; quotes inside it are not escaped.
std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

} // namespace

std::string describe(const Source &source)
{
    // Only an application source carries an identifier, shown quoted; every other source is named
    // by its case alone.
    if (const auto *app = std::get_if<Source::App>(&source.value)) {
        return "app(" + quoted(app->bundleId) + ")";
    }
    return std::string(source.name());
}

std::string describe(const Why &why)
{
    // Rule and missing-target ids are written unquoted through their text form, while a bounced
    // application's identifier is quoted.
    if (const auto *rule = std::get_if<Why::Rule>(&why.value)) {
        return "rule(" + rule->id.text() + ")";
    }
    if (const auto *missing = std::get_if<Why::MissingTarget>(&why.value)) {
        return "missingTarget(" + missing->id.text() + ")";
    }
    if (const auto *bounced = std::get_if<Why::Bounced>(&why.value)) {
        return "bounced(" + quoted(bounced->app) + ")";
    }
    return std::string(why.name());
}

std::string describe(const gantrix::Expected<void> &result)
{
    // Success yields an empty string, so a "handed" event without a failure carries "".
    if (result) {
        return {};
    }
    // Open errors are named by their kind, not their message.
    if (isOpenError(result.error())) {
        return std::string(gantrix::toString(result.error().kind()));
    }
    return result.error().message();
}

std::string sourceKey(const Source &source)
{
    if (const auto *app = std::get_if<Source::App>(&source.value)) {
        return app->bundleId;
    }
    if (std::holds_alternative<Source::BrowserExtension>(source.value)) {
        return "extension";
    }
    return std::string(source.name());
}

std::string appKey(const Destination &destination)
{
    if (const auto *open = std::get_if<Destination::Open>(&destination.value)) {
        return open->target.app;
    }
    if (const auto *script = std::get_if<Destination::Script>(&destination.value)) {
        return "script:" + script->path;
    }
    return std::string(destination.name());
}

void append(const std::filesystem::path &file, const nlohmann::json &event)
{
    std::string line;
    // An event that cannot be serialized is dropped before the file is touched.
    try {
        line = gantrix::Json::writeStoreJson(event);
    } catch (const std::exception &) {
        return;
    }
    // The trailing newline keeps one event per line.
    line.push_back('\n');
    // the log holds whole links, which can carry private addresses and tokens: only the user may read it
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    std::string_view rest = line;
    // A short write resumes from the first byte not yet written, and an interrupted write is
    // retried. Any other error, or a zero-byte write, stops the loop, which can leave only part of
    // the line in the file.
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
}

} // namespace brantle::DebugLog
