// Which application a process belongs to, from its systemd unit or its Flatpak sandbox info.
#include "Platform/AppScope.h"

#include <charconv>
#include <vector>

#include "GantrixKit/Text.h"

namespace platform::AppScope
{

namespace
{

// Keeps empty pieces, so "a--b" gives "a", "", "b", and an empty text gives one empty piece; the
// result always holds at least one element, which fromUnit relies on when it takes back().
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Undoes systemd's unit-name escaping ("\x2d" is "-").
std::string unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is a backslash, 'x' and two hex digits, and i + 3 < size keeps all four inside
        // the text; for "\x2d" hi is 2 and lo is 13, giving 2 * 16 + 13 = 45. A backslash without
        // two valid hex digits after it is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int hi = gantrix::Text::hexDigitValue(text[i + 2]);
            const int lo = gantrix::Text::hexDigitValue(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The application ID of one unit name; the ID is the last dash-separated piece, since the ID's own dashes are escaped
// and any piece before it names the launcher.
std::optional<std::string> fromUnit(std::string_view unit)
{
    std::string_view body;
    // With the header's example, "app-gnome-firefox\x2desr-2345.scope" loses "app-" and ".scope",
    // then "-2345" after the last dash, leaving "gnome-firefox\x2desr"; a .service keeps what
    // comes before any '@' part, and a .slice is taken whole.
    if (unit.starts_with("app-")) {
        body = unit.substr(4);
        if (body.ends_with(".scope")) {
            body.remove_suffix(6);
            const auto dash = body.rfind('-');
            if (dash == std::string_view::npos) {
                return std::nullopt;
            }
            body = body.substr(0, dash); // the random part
        } else if (body.ends_with(".service")) {
            body.remove_suffix(8);
            body = body.substr(0, body.find('@'));
        } else if (body.ends_with(".slice")) {
            body.remove_suffix(6);
        } else {
            return std::nullopt;
        }
    } else if (unit.starts_with("dbus-") && unit.ends_with(".service")) {
        // a D-Bus activated application: "dbus-:1.2-org.example.App@0.service"
        body = unit.substr(5, unit.size() - 5 - 8);
        body = body.substr(0, body.find('@'));
        // The D-Bus example is ":1.2-org.example.App" after the '@' cut; everything up to the
        // first dash is dropped, leaving "org.example.App", and a body with no dash names no
        // application.
        const auto dash = body.find('-');
        if (dash == std::string_view::npos) {
            return std::nullopt;
        }
        body = body.substr(dash + 1);
    } else {
        return std::nullopt;
    }
    // Only the last piece is unescaped and kept, so "gnome-firefox\x2desr" gives "firefox-esr"; an
    // empty last piece, as from a trailing dash, or one holding '/' after unescaping gives none.
    const auto pieces = split(body, '-');
    const std::string id = unescape(pieces.back());
    if (id.empty() || id.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return id;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

std::optional<std::string> fromCgroup(std::string_view cgroup)
{
    for (const std::string_view line : split(cgroup, '\n')) {
        // the unified hierarchy ("0::/path"), or systemd's own controller of the legacy one
        std::string_view path;
        // Lines are tried in order and, within a path, units from the deepest up, so the innermost
        // unit that names an application wins; a parent such as "app.slice" does not start with
        // "app-" and is passed over.
        if (line.starts_with("0::")) {
            path = line.substr(3);
        } else if (const auto at = line.find(":name=systemd:"); at != std::string_view::npos) {
            // 14 is the length of ":name=systemd:", so the path starts right after it.
            path = line.substr(at + 14);
        } else {
            continue;
        }
        const auto units = split(path, '/');
        for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
            if (auto id = fromUnit(*unit)) {
                return id;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> fromFlatpakInfo(std::string_view info)
{
    // Only a name key inside the [Application] section counts: any other section header turns the
    // flag off again, lines without '=' are ignored, and the first non-empty name with no '/' is
    // returned.
    bool inApplication = false;
    for (std::string_view line : split(info, '\n')) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        if (!inApplication) {
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string_view::npos && trimmed(line.substr(0, eq)) == "name") {
            const std::string_view name = trimmed(line.substr(eq + 1));
            if (!name.empty() && name.find('/') == std::string_view::npos) {
                return std::string(name);
            }
        }
    }
    return std::nullopt;
}

std::optional<int> parentFromStat(std::string_view stat)
{
    // "pid (comm) state ppid ...": the command name may hold blanks and parentheses, so read after the last ")"
    const auto close = stat.rfind(')');
    // At least three characters must follow ')': the blank, the state letter and one more. For "42
    // (a) b) S 7 …" the last ')' is the one after "b", the rest is "S 7 …", and from_chars reads
    // 7, stopping at the next blank; text after the number is allowed.
    if (close == std::string_view::npos || close + 4 > stat.size()) {
        return std::nullopt;
    }
    std::string_view rest = stat.substr(close + 2);
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    rest = rest.substr(blank + 1);
    int ppid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), ppid);
    if (ec != std::errc() || end == rest.data()) {
        return std::nullopt;
    }
    return ppid;
}

} // namespace platform::AppScope
