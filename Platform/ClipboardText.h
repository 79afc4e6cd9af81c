// ClipboardText: what one read of the clipboard found, and how its text is chosen among the offered types.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

/// What one read of the clipboard found.
struct ClipboardRead {
    enum class Outcome {
        /// `text` holds the clipboard's text.
        text,
        /// Nothing is on the clipboard.
        empty,
        /// Something is on it, but nothing offered as text (an image, say).
        noText,
        /// The clipboard could not be read here; `detail` says why.
        unreadable,
        /// Text is offered, but the program holding the clipboard never handed it over.
        ownerSilent,
        /// The owner offers so many types that the compositor closed the connection while it listed them.
        tooManyTypes,
    };
    Outcome outcome = Outcome::empty;
    std::string text;
    std::string detail;

    bool operator==(const ClipboardRead &) const = default;
};

/// Choosing and reading the text among the types a clipboard owner offers.
namespace ClipboardText
{

/// The most bytes taken from the clipboard: twice the longest link a program can be handed.
inline constexpr std::size_t maxBytes = 256 * 1024;

/// The type to ask for among `offered`: UTF-8 plain text first, then plain text, the X11 text targets, a URI list;
/// compared without regard to case or spaces. Nothing when none of them is offered.
std::optional<std::string> preferredType(const std::vector<std::string> &offered);

/// The text of `data` received as `type`: a URI list gives its first URI (comments and blank lines skipped), any
/// other type its bytes as they are.
std::string textOf(std::string_view type, std::string_view data);

} // namespace ClipboardText

} // namespace platform
