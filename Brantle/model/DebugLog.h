// The texts of the link log lines and the writer of the debug link log's JSON events.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/Expected.h"

namespace brantle
{

struct Destination;
struct Source;
struct Why;

/// The plain texts of the link log and the links log lines, and the writer of the debug link log.
namespace DebugLog
{

/// A source as the log line names it: `app("<id>")`, or the case name ("handoff", "browserExtension", ...).
std::string describe(const Source &source);
/// A reason as the logs name it: `rule(<UUID>)`, `missingTarget(<UUID>)`, `bounced("<id>")`, or the case name.
std::string describe(const Why &why);
/// A hand-off's result as the "handed" event names it: an open error's case name, any other error's own text, ""
/// on success.
std::string describe(const gantrix::Expected<void> &result);

/// The "source" value of a "link" event: the application's identifier, "extension" for a browser extension, else
/// the case name.
std::string sourceKey(const Source &source);
/// The "app" value of a "link" event: the target's identifier, "script:" and the script's path, "picker" or
/// "nowhere".
std::string appKey(const Destination &destination);

/// Appends the event as one line of JSON (keys sorted, "/" written "\/") to `file`, creating it readable by the
/// user only when it is missing. Reports nothing: an event that cannot be written is dropped.
void append(const std::filesystem::path &file, const nlohmann::json &event);

} // namespace DebugLog

} // namespace brantle
