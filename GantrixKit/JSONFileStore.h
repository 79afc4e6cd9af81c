// JSONFileStore: one record kept as one JSON file, with safe loads, atomic saves and merging.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// the store encodes records of any type here, so it needs the complete JSON type
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace gantrix
{

/// The most bytes a store's file may have: far more than any record it holds. A larger file is not read (it would
/// hold the program up and fill its memory) and is treated as unreadable, so it is never saved over.
inline constexpr std::uintmax_t maxStoreFileBytes = 8 * 1024 * 1024;

/// What a `load` found at a store's file.
struct StoreLoadOutcome {
    /// The cases a caller tells apart before saving.
    enum class Status {
        /// The file was read and decoded.
        loaded,
        /// Nothing is at the path; saving creates the file.
        missing,
        /// Something is there but cannot be read (permissions, a folder, an I/O error, a file larger than
        /// `maxStoreFileBytes`): never save over it.
        unreadable,
        /// The file could not be decoded and was moved aside under a dated name.
        movedAside,
        /// The file could not be decoded and could not be moved aside; it is still in place.
        undecodable,
    };

    Status status = Status::missing;
    /// Why the file could not be read (unreadable) or moved aside (undecodable).
    std::error_code error;
    /// What is at the path after the load: the bytes read when they are still there (loaded, undecodable, or a
    /// damaged file reached through a link, which is copied aside rather than moved), else nothing.
    std::optional<std::string> bytes;

    bool operator==(const StoreLoadOutcome &) const = default;
};

/// How many copies of a damaged store file are kept beside it: copies made while the program runs (a broken hand
/// edit saved over) would otherwise pile up without end.
inline constexpr std::size_t maxDamagedCopies = 5;

namespace detail
{

/// Reads the file at `url` and hands the parsed document to `decode`; a decoding failure moves the file aside and
/// logs under `subsystem`, category "store".
StoreLoadOutcome loadStoreFile(const std::filesystem::path &url,
    const std::string &subsystem,
    const std::function<void(const nlohmann::json &)> &decode);

/// Keeps `bytes`, the damaged text of the store file at `url`, in a new file beside it (beside the file a link leads
/// to), named as a damaged file moved aside ("-2", "-3", ... before ".json" for later ones in the same second), and
/// logs where; then only the newest `maxDamagedCopies` files of that name shape are kept. The error when it could
/// not, and then nothing is written.
std::error_code keepDamagedCopy(const std::filesystem::path &url,
    const std::string &subsystem,
    const std::string &reason,
    std::string_view bytes);

/// Writes `document` in the store's form to `url` atomically, creating the folders first.
void saveStoreFile(const std::filesystem::path &url, const nlohmann::json &document);

/// Deletes the file at `url`, ignoring every failure.
void removeStoreFile(const std::filesystem::path &url) noexcept;

/// `ours` re-applied to `theirs`, both made from `base`: what `ours` changed in `base` takes `ours`' value, the
/// rest keeps `theirs`'. Objects merge member by member, lists of objects with an "id" text element by element
/// (each side's additions and removals kept, `ours`' order when only `ours` reordered); where both changed one
/// value, `ours` wins.
nlohmann::json reapplyChange(const nlohmann::json &base, const nlohmann::json &ours, const nlohmann::json &theirs);

/// The document to write, given the file's current document (null when the file still holds what was seen last, or
/// is gone); throws DecodingError when that document does not decode.
using ComposeSave = std::function<nlohmann::json(const nlohmann::json *current)>;

/// Writes what `compose` gives for the file as it is now, replacing it only while it still holds what was read
/// (a change landing in between is read and composed again). `seen` holds the bytes last read or written (nothing:
/// no file) and gets the bytes written. False, with nothing written, when the file holds something else than `seen`
/// that does not decode. Throws std::filesystem::filesystem_error: a file that cannot be read (a file larger than
/// `maxStoreFileBytes` gives EFBIG) is never written over.
bool saveStoreChange(const std::filesystem::path &url, std::optional<std::string> &seen, const ComposeSave &compose);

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

    /// Saves `record`, made from `base` (what the file held when it held `seen`, the bytes last read or written;
    /// nothing for no file): when someone else has changed the file since, the change from `base` to `record` is
    /// re-applied to what the file holds now (see `detail::reapplyChange`) instead of writing over it. Gives what was
    /// written and updates `seen`; nothing, and writes nothing, when the changed file does not decode. Throws as
    /// `save`.
    std::optional<Record>
    saveChange(const Record &record, const std::optional<Record> &base, std::optional<std::string> &seen) const
    {
        std::optional<Record> written;
        const bool saved = detail::saveStoreChange(url, seen, [&](const nlohmann::json *current) {
            written =
                current == nullptr ? record : reapply(base ? *base : Record{}, record, Record::fromJson(*current));
            return written->toJson();
        });
        return saved ? written : std::nullopt;
    }

    /// `changed`, made from `base`, re-applied to `current` (see `detail::reapplyChange`); `changed` itself when the
    /// two do not combine into a record that decodes.
    static Record reapply(const Record &base, const Record &changed, const Record &current)
    {
        try {
            return Record::fromJson(detail::reapplyChange(base.toJson(), changed.toJson(), current.toJson()));
        } catch (const DecodingError &) {
            return changed;
        }
    }

    /// Deletes the file; every failure, a missing file included, is ignored.
    void remove() const noexcept { detail::removeStoreFile(url); }

    /// The last path component of `url`.
    std::string fileName() const { return url.filename().string(); }

    bool operator==(const JSONFileStore &) const = default;
};

} // namespace gantrix
