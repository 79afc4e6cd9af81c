// ShareRequest: the items handed to the share program and the "open" link for its first link.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// One share request: the items handed to the share program, in order.
namespace brantle::ShareRequest
{

/// What the share program's arguments ask for.
struct Arguments {
    /// The usage was asked for ("-h" or "--help" before the first item).
    bool help = false;
    /// The items, in order.
    std::vector<std::string> items;

    bool operator==(const Arguments &) const = default;
};

/// The arguments after the program's path: options count only before the first item, and "--" ends them; after
/// the first item, and after "--", every argument is an item, whatever it looks like.
[[nodiscard]] Arguments arguments(const std::vector<std::string> &args);

/// Tells whether an item names an existing file.
using FileCheck = std::function<bool(const std::string &)>;

/// True when `item` names an existing file, a relative path read from the current folder.
bool isExistingFile(const std::string &item);

/// The first item that is a link, of any kind, an absolute file path or a path `isFile` finds (a shared file); text
/// before it is passed over. Nothing when no item is one.
[[nodiscard]] std::optional<std::string> firstLink(const std::vector<std::string> &items,
    const FileCheck &isFile = isExistingFile);

/// Why a share hands nothing over.
enum class Refusal {
    /// No item is a link.
    noLink,
    /// The first link is no web or mail link (a file shared from a file manager).
    notWebOrMail,
    /// The first link cannot be put into the "open" URL.
    notWritable,
};

/// The "open" URL (from "share") to hand over for the first link, or why there is none. A later link is never
/// tried.
[[nodiscard]] std::variant<std::string, Refusal> handOff(const std::vector<std::string> &items,
    const FileCheck &isFile = isExistingFile);

/// The URL `handOff` gives; nothing when it refuses.
[[nodiscard]] std::optional<std::string> openURL(const std::vector<std::string> &items,
    const FileCheck &isFile = isExistingFile);

} // namespace brantle::ShareRequest
