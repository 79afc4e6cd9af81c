#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

// the store encodes records of any type here, so it needs the complete JSON type
#include <nlohmann/json.hpp>

namespace gantrix
{

/// What a `load` found at a store's file.
struct StoreLoadOutcome {
    /// The cases a caller tells apart before saving.
    enum class Status {
        /// The file was read and decoded.
        loaded,
        /// Nothing is at the path; saving creates the file.
        missing,
        /// Something is there but cannot be read (permissions, a folder, an I/O error): never save over it.
        unreadable,
        /// The file could not be decoded and was moved aside under a dated name.
        movedAside,
        /// The file could not be decoded and could not be moved aside; it is still in place.
        undecodable,
    };

    Status status = Status::missing;
    /// Why the file could not be read (unreadable) or moved aside (undecodable).
    std::error_code error;

    bool operator==(const StoreLoadOutcome &) const = default;
};

namespace detail
{

/// Reads the file at `url` and hands the parsed document to `decode`; a decoding failure moves the file aside and
/// logs under `subsystem`, category "store".
StoreLoadOutcome loadStoreFile(const std::filesystem::path &url,
    const std::string &subsystem,
    const std::function<void(const nlohmann::json &)> &decode);

/// Writes `document` in the store's form to `url` atomically, creating the folders first.
void saveStoreFile(const std::filesystem::path &url, const nlohmann::json &document);

/// Deletes the file at `url`, ignoring every failure.
void removeStoreFile(const std::filesystem::path &url) noexcept;

} // namespace detail

/// A typed store that keeps one record as one JSON file. `Record` has `static Record fromJson(const json &)` and
/// `json toJson() const`. A plain value with no cache: copies, and stores with the same `url`, act on one file.
template<class Record>
struct JSONFileStore {
    /// The store's file.
    std::filesystem::path url;
    /// The log subsystem under which a file moved aside is reported.
    std::string subsystem;

    /// The stored record. Never fails: a missing or unreadable file gives nothing, silently; a file that cannot be
    /// decoded is moved aside to "<name>.unreadable-<yyyyMMdd-HHmmss>.json" (never over an existing file) and
    /// logged, and gives nothing.
    std::optional<Record> load() const
    {
        StoreLoadOutcome ignored;
        return load(ignored);
    }

    /// As `load()`, and tells what was found, so that a file that exists but cannot be read is not saved over.
    std::optional<Record> load(StoreLoadOutcome &outcome) const
    {
        std::optional<Record> record;
        outcome = detail::loadStoreFile(url, subsystem, [&record](const nlohmann::json &document) {
            record = Record::fromJson(document);
        });
        return record;
    }

    /// Writes the record atomically (compact, sorted keys, "\/"), creating the folders. A file reached through a
    /// symbolic link is replaced where the link leads and the link stays; a link to nothing is refused. Throws the
    /// encoder's or the file system's error; the old file stays whole on failure.
    void save(const Record &record) const { detail::saveStoreFile(url, record.toJson()); }

    /// Deletes the file; every failure, a missing file included, is ignored.
    void remove() const noexcept { detail::removeStoreFile(url); }

    /// The last path component of `url`.
    std::string fileName() const { return url.filename().string(); }

    bool operator==(const JSONFileStore &) const = default;
};

} // namespace gantrix
