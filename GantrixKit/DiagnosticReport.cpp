// Builds the support report's text and strips the user's and computer's names from log lines.
#include "GantrixKit/DiagnosticReport.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "GantrixKit/Copy.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Regex.h"
#include "GantrixKit/Text.h"

namespace gantrix::DiagnosticReport
{
namespace
{

namespace fs = std::filesystem;

/// A byte that may continue a file or user name, so a path that stops before it is not a whole folder.
bool continuesName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
        || c == '.' || c == '_' || c == '-';
}

/// `folder` without trailing "/"; "" for a relative path or the root, which name no one's home.
std::string homePrefix(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.size() < 2 || folder.front() != '/') {
        return {};
    }
    return folder;
}

/// Every place where `folder` ends as a whole path component (not inside a longer name) becomes "~"; what comes
/// before it does not matter, so a copy of the home below another folder goes too.
std::string replaceHome(std::string line, const std::string &folder)
{
    std::size_t at = 0;
    while ((at = line.find(folder, at)) != std::string::npos) {
        const std::size_t end = at + folder.size();
        if (end == line.size() || !continuesName(line[end])) {
            line.replace(at, folder.size(), "~");
            at += 1;
        } else {
            at = end;
        }
    }
    return line;
}

std::string replaceAll(std::string line, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    while ((at = line.find(from, at)) != std::string::npos) {
        line.replace(at, from.size(), to);
        at += to.size();
    }
    return line;
}

void addUnique(std::vector<std::string> &list, std::string value)
{
    if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(std::move(value));
    }
}

/// The PRETTY_HOSTNAME of /etc/machine-info (a shell-style assignment), or "".
std::string prettyHostName()
{
    std::error_code error;
    const std::string content = readFile("/etc/machine-info", error);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        const std::string_view line(content.data() + start, end - start);
        start = end + 1;
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        if (!line.starts_with(key)) {
            continue;
        }
        std::string_view value = line.substr(key.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            unescaped += value[i];
        }
        return unescaped;
    }
    return {};
}

/// The scrubbing of one identity, its name patterns compiled once for all lines of a report.
class Redactor final
{
public:
    explicit Redactor(const Identity &identity)
        : m_userName(identity.userName)
    {
        for (const std::string &home : identity.homeFolders) {
            if (std::string folder = homePrefix(home); !folder.empty()) {
                m_homes.push_back(std::move(folder));
            }
        }
        // the longest first, so that a home that holds another ("/var/home/jdoe", "/home/jdoe") goes whole
        std::stable_sort(m_homes.begin(), m_homes.end(), [](const std::string &a, const std::string &b) {
            return a.size() > b.size();
        });
        std::vector<std::string_view> names(identity.computerNames.begin(), identity.computerNames.end());
        names.push_back(identity.userName);
        for (const std::string_view name : names) {
            if (!name.empty()) {
                m_names.push_back(
                    Regex::compile("\\b" + Regex::escapedPattern(name) + "\\b", RegexOptions{.caseInsensitive = true}));
            }
        }
    }

    /// `text` with every home folder path written "~".
    std::string homesShortened(std::string_view text) const
    {
        std::string scrubbed(text);
        for (const std::string &folder : m_homes) {
            scrubbed = replaceHome(std::move(scrubbed), folder);
        }
        if (!m_userName.empty()) {
            scrubbed = replaceAll(std::move(scrubbed), "/Users/" + m_userName, "~");
        }
        return scrubbed;
    }

    std::optional<std::string> operator()(std::string_view line) const
    {
        std::string scrubbed = homesShortened(line);
        for (const std::optional<Regex> &name : m_names) {
            // a name that cannot be searched for, or a search without an answer, drops the line
            if (!name || name->matches(scrubbed).value_or(true)) {
                return std::nullopt;
            }
        }
        return scrubbed;
    }

private:
    std::string m_userName;
    std::vector<std::string> m_homes;
    std::vector<std::optional<Regex>> m_names;
};

} // namespace

Identity Identity::current()
{
    Identity identity;
    addUnique(identity.computerNames, prettyHostName());
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        const std::string name = host;
        // "localhost" names every computer and so none; leaving it in would only drop useful lines
        if (name != "localhost") {
            addUnique(identity.computerNames, name);
            addUnique(identity.computerNames, name.substr(0, name.find('.')));
        }
    }

    std::vector<std::string> homes;
    if (const char *home = std::getenv("HOME")) {
        addUnique(homes, homePrefix(home));
    }
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        identity.userName = found->pw_name != nullptr ? found->pw_name : "";
        addUnique(homes, homePrefix(found->pw_dir != nullptr ? found->pw_dir : ""));
    }
    if (identity.userName.empty()) {
        const char *user = std::getenv("USER");
        identity.userName = user != nullptr ? user : "";
    }
    for (const std::string &home : std::vector<std::string>(homes)) {
        std::error_code error;
        const fs::path resolved = fs::canonical(home, error);
        if (!error) {
            addUnique(homes, homePrefix(resolved.string()));
        }
    }
    identity.homeFolders = std::move(homes);
    return identity;
}

std::optional<std::string> redact(std::string_view line, const Identity &identity)
{
    return Redactor(identity)(line);
}

std::string build(std::string_view app,
    const std::vector<std::pair<std::string, std::string>> &fields,
    const std::vector<std::string> &lines,
    const Identity &identity)
{
    const Redactor redactor(identity);
    std::deque<std::string> kept;
    for (const std::string &line : lines) {
        if (std::optional<std::string> scrubbed = redactor(line)) {
            kept.push_back(std::move(*scrubbed));
            if (kept.size() > cap) {
                kept.pop_front();
            }
        }
    }
    std::string report = std::string(app) + " report";
    for (const auto &[key, value] : fields) {
        // a host's field may hold a path too; it stays, its home folder does not; a value from outside (a desktop
        // ID, a name) is written as the log lines are, so it cannot add a line or turn round what follows
        report += "\n" + key + ": " + Text::printable(redactor.homesShortened(value));
    }
    report += "\n";
    for (const std::string &line : kept) {
        report += "\n" + line;
    }
    if (!kept.empty()) {
        report += "\n";
    }
    report += "\n" + Copy::Diagnostics::footer(app);
    return report;
}

} // namespace gantrix::DiagnosticReport
