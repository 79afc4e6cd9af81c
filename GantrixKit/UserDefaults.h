// UserDefaults: a small persistent key-value store kept as one JSON file per suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// A small persistent key-value store kept as one JSON object in one file per suite. Every read looks at the file
/// afresh and every change is written atomically, so several values naming the same file stay in step.
/// A file that exists but cannot be read is never written over; one that holds no JSON object is moved aside
/// (as "<name>.unreadable-<stamp>.json") when it is read, and holds no values.
class UserDefaults final
{
public:
    /// Defaults kept in the JSON file at `file`; nothing is read or created yet.
    explicit UserDefaults(std::filesystem::path file);

    /// The standard defaults of the application `bundleId`: "defaults.json" in its store folder
    /// ($XDG_CONFIG_HOME/<bundleId>, or ~/.config/<bundleId>).
    static UserDefaults standard(std::string_view bundleId);
    /// The defaults of a suite: an absolute path names the file "<path>.json"; a plain name (no "/") names
    /// "defaults.json" in the store folder of that name. Absent for "", ".", ".." and relative paths.
    [[nodiscard]] static std::optional<UserDefaults> suite(std::string_view name);

    /// The file that holds the values.
    const std::filesystem::path &file() const { return m_file; }

    /// Whether a value is stored under `key`.
    bool contains(std::string_view key) const;
    /// The boolean stored under `key`; absent when missing or of another type.
    std::optional<bool> boolean(std::string_view key) const;
    /// The whole number stored under `key`; absent when missing or of another type.
    std::optional<std::int64_t> integer(std::string_view key) const;
    /// The number stored under `key` (whole numbers included); absent when missing or of another type.
    std::optional<double> number(std::string_view key) const;
    /// The text stored under `key`; absent when missing or of another type.
    std::optional<std::string> string(std::string_view key) const;
    /// The raw JSON value stored under `key`; absent when missing.
    std::optional<nlohmann::json> value(std::string_view key) const;

    /// Stores a boolean; false when the file could not be written (the reason is logged).
    bool setBool(std::string_view key, bool value);
    /// Stores a whole number; false when the file could not be written.
    bool setInteger(std::string_view key, std::int64_t value);
    /// Stores a number; false when the file could not be written (or the number is not finite).
    bool setNumber(std::string_view key, double value);
    /// Stores a text; false when the file could not be written.
    bool setString(std::string_view key, std::string_view value);
    /// Removes the value under `key`; true when nothing is stored under it afterwards.
    bool remove(std::string_view key);

    bool operator==(const UserDefaults &) const = default;

private:
    bool change(std::string_view key, const std::optional<nlohmann::json> &value);

    std::filesystem::path m_file;
};

} // namespace gantrix
