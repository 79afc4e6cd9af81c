// What the extension programs share: the own scheme, the "open" link for one link and which links go.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// What every extension program shares: the application's own scheme, the "open" URL for one link and which links
/// may be handed over. Compiled into each extension program; the application itself never uses it.
namespace brantle::HandOff
{

/// The application's bundle identifier; the extensions' identifiers are this followed by ".share", ".safari" and
/// ".widget".
inline constexpr std::string_view appIdentifier = "com.gantrix.Brantle";
/// The application's display name, as the extensions' texts name it.
inline constexpr std::string_view appName = "Brantle";

/// The schemes of links an extension hands over, lower case, in this order.
inline constexpr std::array<std::string_view, 3> handOffSchemes{"http", "https", "mailto"};

/// `text` with every character that is no letter, mark or number, nor "-", ".", "_" or "~", written as its UTF-8
/// bytes in "%XX" form (upper-case hex); nothing when `text` is not valid UTF-8.
[[nodiscard]] std::optional<std::string> encodeLink(std::string_view text);

/// The text "<scheme>://open?url=<encoded link>&from=<from>", with `from` inserted as it is; nothing when the link
/// cannot be encoded or the result is no URL.
[[nodiscard]] std::optional<std::string>
makeOpenURL(std::string_view link, std::string_view from, std::string_view scheme);
/// The same in `OwnURL::scheme()`.
[[nodiscard]] std::optional<std::string> makeOpenURL(std::string_view link, std::string_view from);

/// True when `link` is a URL whose scheme, lower-cased, is one of `handOffSchemes`; text without a scheme, or that
/// is no URL at all, is never handed over.
bool mayHandOff(std::string_view link);

/// True when `text` is a URL with a scheme and holds no blank or control character: what a shared item must be to
/// count as a link.
bool isLink(std::string_view text);

} // namespace brantle::HandOff
