// The support report's plain text, with what names the user or this computer taken out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The plain text of the support report, with what names the user or this computer taken out.
namespace gantrix::DiagnosticReport
{

/// The most log lines a report keeps (the newest).
inline constexpr std::size_t cap = 200;

/// What names the user and this computer, to be kept out of a report.
struct Identity {
    /// The computer's names: the one the user sees, the host name and its first label. Empty ones are ignored.
    std::vector<std::string> computerNames;
    /// The user's login name; empty when unknown.
    std::string userName;
    /// The home folder as it may be written in paths (as set, as the password database has it, resolved); each
    /// becomes "~" in a line. Relative paths and "/" are ignored.
    std::vector<std::string> homeFolders;

    /// This process's user and computer: the login name, $HOME and the password database's home with their
    /// resolved forms, the pretty host name of /etc/machine-info, the host name and its first label.
    static Identity current();

    bool operator==(const Identity &) const = default;
};

/// One log line made fit for the report: every home folder path (ending where a path component ends) and every
/// "/Users/<user name>" become "~"; nothing when the line still names the computer or the user as a whole word
/// in any letter case (or when that cannot be told).
[[nodiscard]] std::optional<std::string> redact(std::string_view line, const Identity &identity);

/// The report: "<app> report", a "<key>: <value>" line per field (each home folder in a value written "~", the
/// value as a terminal may show it, `Text::printable`), an
/// empty line, the last `cap` log lines that `redact` keeps, an empty line when any was kept, and the footer; lines
/// joined by "\n", none at the end.
[[nodiscard]] std::string build(std::string_view app,
    const std::vector<std::pair<std::string, std::string>> &fields,
    const std::vector<std::string> &lines,
    const Identity &identity);

} // namespace gantrix::DiagnosticReport
