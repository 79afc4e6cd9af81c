// Reads Firefox profiles from "profiles.ini" and the profile-group databases, and merges them.
#include "BrantleCore/FirefoxProfiles.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <sqlite3.h>

#include "BrantleCore/Profiles.h"
#include "GantrixKit/Text.h"

namespace brantle::FirefoxProfiles
{

namespace
{

struct Section {
    std::int64_t number = 0;
    std::map<std::string, std::string, std::less<>> keys;
};

// line feed, vertical tab, form feed, carriage return, next line, line and paragraph separator
std::size_t newlineLength(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x0A && byte <= 0x0D) {
        return 1;
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\xC2\x85")) {
        return 2;
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return 3;
    }
    return 0;
}

std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = newlineLength(text, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (at > start) {
            result.emplace_back(text.substr(start, at - start));
        }
        at += length;
        start = at;
    }
    if (start < text.size()) {
        result.emplace_back(text.substr(start));
    }
    return result;
}

// "[Profile<n>]" numbers its section; a missing or malformed number sorts after every numbered one
std::int64_t sectionNumber(std::string_view rest)
{
    std::string_view digits = rest;
    if (digits.starts_with('+') || digits.starts_with('-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (rest.starts_with('+')) {
        rest.remove_prefix(1);
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc{} || end != rest.data() + rest.size()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return number;
}

std::string_view sectionName(std::string_view line)
{
    const auto isBracket = [](char c) {
        return c == '[' || c == ']';
    };
    while (!line.empty() && isBracket(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isBracket(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

std::vector<Section> profileSections(std::string_view ini)
{
    std::vector<Section> sections;
    Section *current = nullptr;
    for (const auto &raw : lines(ini)) {
        const std::string line = gantrix::Text::trimmed(raw, gantrix::Text::TrimSet::whitespaces);
        if (line.starts_with('[')) {
            const std::string_view name = sectionName(line);
            current = nullptr;
            if (name.starts_with("Profile")) {
                sections.push_back(Section{sectionNumber(name.substr(7)), {}});
                current = &sections.back();
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string::npos) {
            continue;
        }
        // neither side is trimmed further; a later line replaces an earlier one
        current->keys.insert_or_assign(line.substr(0, equals), line.substr(equals + 1));
    }
    std::stable_sort(sections.begin(), sections.end(), [](const Section &a, const Section &b) {
        return a.number < b.number;
    });
    return sections;
}

std::optional<std::string> value(const Section &section, std::string_view key)
{
    const auto found = section.keys.find(key);
    return found == section.keys.end() ? std::nullopt : std::optional<std::string>(found->second);
}

struct DatabaseCloser {
    void operator()(sqlite3 *database) const { sqlite3_close(database); }
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

std::optional<std::string> columnText(sqlite3_stmt *statement, int column)
{
    const unsigned char *text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char *>(text));
}

} // namespace

std::vector<Profile> parse(std::string_view ini, const std::filesystem::path &root)
{
    // text that is no UTF-8 cannot be read, and its paths could not be stored
    if (!gantrix::Text::isValidUtf8(ini)) {
        return {};
    }
    std::vector<Profile> profiles;
    for (const auto &section : profileSections(ini)) {
        const auto path = value(section, "Path");
        if (!path || path->empty()) {
            continue;
        }
        std::string id =
            value(section, "IsRelative") == "0" ? *path : Profiles::appendingPathComponent(root.string(), *path);
        std::string name = value(section, "Name").value_or(Profiles::lastPathComponent(*path));
        profiles.push_back(Profile{std::move(id), std::move(name), true, false});
    }
    return profiles;
}

namespace
{

// the database's work is looked at every this many steps, and stopped after so many looks
constexpr int progressPeriod = 1000;
constexpr int progressBudget = 20000;

int stopAfterBudget(void *steps)
{
    return ++*static_cast<int *>(steps) > progressBudget ? 1 : 0;
}

} // namespace

std::vector<Profile> groups(const std::filesystem::path &database, const std::filesystem::path &root)
{
    sqlite3 *opened = nullptr;
    const int status = sqlite3_open_v2(database.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    // the handle is closed on every path, a failed open included
    const std::unique_ptr<sqlite3, DatabaseCloser> connection(opened);
    if (status != SQLITE_OK) {
        throw ProfileReadError(ProfileError::unreadable);
    }
    // a query of a crafted database (a view in the table's place that never ends) stops after far more work than
    // any real list takes, and no value may be longer than a list file
    sqlite3_limit(connection.get(), SQLITE_LIMIT_LENGTH, static_cast<int>(maxProfileListBytes));
    int steps = 0;
    sqlite3_progress_handler(connection.get(), progressPeriod, &stopAfterBudget, &steps);
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(connection.get(), "SELECT name, path FROM Profiles ORDER BY id", -1, &prepared, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(prepared);
        throw ProfileReadError(ProfileError::notAList);
    }
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);

    std::vector<Profile> profiles;
    // the end, a busy database or an error all stop quietly with what was read
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        auto name = columnText(statement.get(), 0);
        auto path = columnText(statement.get(), 1);
        if (!name || !path || !gantrix::Text::isValidUtf8(*name) || !gantrix::Text::isValidUtf8(*path)) {
            continue;
        }
        std::string id = path->starts_with('/') ? *path : Profiles::appendingPathComponent(root.string(), *path);
        profiles.push_back(Profile{std::move(id), std::move(*name), true, false});
    }
    return profiles;
}

std::vector<Profile>
read(std::string_view ini, const std::vector<std::filesystem::path> &databases, const std::filesystem::path &root)
{
    std::vector<Profile> profiles = parse(ini, root);
    // where each id is listed, and whether a group database has named it yet
    std::unordered_map<std::string, std::pair<std::size_t, bool>> listed;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        listed.try_emplace(profiles[i].id, i, false);
    }
    for (const auto &database : databases) {
        std::vector<Profile> more;
        try {
            more = groups(database, root);
        } catch (const ProfileReadError &) {
            continue;
        }
        for (auto &profile : more) {
            const auto [at, added] = listed.try_emplace(profile.id, profiles.size(), true);
            if (added) {
                profiles.push_back(std::move(profile));
            } else if (!at->second.second) {
                // profiles.ini keeps the group's first folder name for its current profile; the database holds the
                // name the user gave it
                profiles[at->second.first].name = std::move(profile.name);
                at->second.second = true;
            }
        }
    }
    return profiles;
}

} // namespace brantle::FirefoxProfiles
