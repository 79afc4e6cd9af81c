// ShareRequest: the items handed to the share program and the "open" link for its first link.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

/// A line of the input too long to hold a link, skipped past its start.
struct SkippedLine {
    /// Its number, the first line being 1.
    std::size_t number = 0;
    /// Its length in bytes, without its line end.
    std::size_t bytes = 0;
    /// Its first bytes (at most `InputLines::startBytes`), as they came.
    std::string start;

    bool operator==(const SkippedLine &) const = default;
};

/// The share program's standard input as items, taken in pieces as it is read: one item a line, a carriage return
/// before the line end dropped. A line longer than any link is skipped, never kept in part, and the lines after it
/// are read on.
class InputLines final
{
public:
    /// The longest line kept: the longest link a program can take, and a carriage return.
    static constexpr std::size_t maxLineBytes = 128 * 1024;
    /// How many bytes of a skipped line's start are kept to tell it by.
    static constexpr std::size_t startBytes = 48;

    /// Takes the next piece of the input.
    void add(std::string_view piece);
    /// Ends the input: a last line without a line end counts too.
    void finish();

    /// The lines kept, in order.
    const std::vector<std::string> &lines() const { return m_lines; }
    /// The lines skipped, in order.
    const std::vector<SkippedLine> &skipped() const { return m_skipped; }
    /// The bytes the lines kept hold.
    std::size_t keptBytes() const { return m_keptBytes; }

private:
    void endLine();

    std::vector<std::string> m_lines;
    std::vector<SkippedLine> m_skipped;
    // the line being read, only its start once it is too long
    std::string m_line;
    std::size_t m_lineBytes = 0;
    bool m_skipping = false;
    std::size_t m_keptBytes = 0;
};

/// What the share program says of `line`, its start escaped as the log escapes text from outside.
[[nodiscard]] std::string skippedNotice(const SkippedLine &line);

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
