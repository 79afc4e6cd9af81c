// Undoable moves of files and folders into the desktop's Trash or a chosen folder, and their failures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace gantrix
{

/// Moving files and folders out of the way so that the move can be undone: into the desktop's Trash, into a folder
/// of the caller's choosing on the same file system, and back. Moves never replace an existing item.
namespace TrashMove
{

/// Why a move failed. It carries no words of its own: callers choose them.
class Failure : public std::runtime_error
{
public:
    /// The rename failed for another reason, with the system's error number.
    struct Failed {
        std::int32_t error = 0;
        bool operator==(const Failed &) const = default;
    };
    /// The item's file system has no usable Trash.
    struct NoTrash {
        bool operator==(const NoTrash &) const = default;
    };
    /// The item and the destination are on different file systems.
    struct OtherVolume {
        bool operator==(const OtherVolume &) const = default;
    };
    /// Something already exists at the destination.
    struct Occupied {
        bool operator==(const Occupied &) const = default;
    };
    using Case = std::variant<Failed, NoTrash, OtherVolume, Occupied>;

    /// A failure of that case.
    explicit Failure(Case value);

    /// Which failure, with its number for `Failed`.
    const Case &value() const { return m_value; }
    /// The case name: "failed", "noTrash", "otherVolume" or "occupied".
    std::string_view name() const;

    /// Same case and, for `Failed`, the same number.
    bool operator==(const Failure &other) const { return m_value == other.m_value; }

private:
    Case m_value;
};

/// Answers whether something is at a path.
using Exists = std::function<bool(const std::filesystem::path &)>;

/// True when something is at the path (lstat): a dangling symbolic link counts.
bool lexists(const std::filesystem::path &path);

/// `folder` joined with `name` when `exists` says it is free, else with the first free numbered candidate
/// ("Report 2.pdf", "Notes 2", "archive.tar 2.gz"). Touches no file system itself.
std::filesystem::path freeName(std::string_view name, const std::filesystem::path &folder, const Exists &exists);

/// True when the item (not followed through a link) and the folder (followed) are on one file system.
bool sameVolume(const std::filesystem::path &item, const std::filesystem::path &folder);

/// True when the desktop's Trash can take the item: its folder's file system is writable, and the home Trash
/// ($XDG_DATA_HOME/Trash) is on the item's file system and exists or can be made.
bool hasSystemTrash(const std::filesystem::path &item);

/// Moves the item into the home Trash as the desktop's file managers lay it out (files/ and info/ with
/// the original path and the deletion date), so that file managers show and restore it; returns its new path.
/// Throws Failure (noTrash; otherVolume, occupied or failed from the rename), or std::filesystem::filesystem_error
/// when the Trash's records cannot be written. On failure the item stays where it was and no record is left.
std::filesystem::path toSystemTrash(const std::filesystem::path &item);

/// Moves the item into `folder` (same file system only) under its own name or the first free numbered one;
/// returns the new path. Throws Failure; a name taken by another process at the last moment gives `occupied`.
std::filesystem::path toFolder(const std::filesystem::path &item, const std::filesystem::path &folder);

/// Moves the item back to `former`, recreating missing parent folders. Throws Failure (`occupied` when anything is
/// at `former`), or std::filesystem::filesystem_error when a parent folder cannot be made.
void putBack(const std::filesystem::path &item, const std::filesystem::path &former);

} // namespace TrashMove
} // namespace gantrix
