// Keyed texts with English defaults from a bundle's language tables, and placeholder filling.
#pragma once

#include <concepts>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gantrix
{

class Bundle;

/// One value for a placeholder: a text (for "%@") or a whole number (for "%lld").
struct FormatArg {
    /// A text value.
    FormatArg(std::string_view text)
        : value(std::string(text))
    {
    }
    /// A text value.
    FormatArg(const char *text)
        : value(std::string(text))
    {
    }
    /// A text value.
    FormatArg(const std::string &text)
        : value(text)
    {
    }
    /// A whole-number value.
    template<std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T number)
        : value(static_cast<long long>(number))
    {
    }

    std::variant<std::string, long long> value;

    bool operator==(const FormatArg &) const = default;
};

/// Keyed texts with English defaults, looked up in a bundle's "<lang>.lproj/Localizable.json" tables.
namespace Localizer
{

/// The user's preferred languages, best first: the test override when set, else LANGUAGE (a ":" list),
/// then LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" count as "en". Names are like "de", "pt-BR".
std::vector<std::string> preferredLanguages();

/// Replaces the languages read from the environment (for tests); nothing restores the environment's.
void setPreferredLanguages(std::optional<std::vector<std::string>> languages);

/// The localization of `bundle` chosen for `preferred`, best first, or nothing when none fits.
std::optional<std::string> chooseLocalization(const std::vector<std::string> &available,
    const std::vector<std::string> &preferred);

/// The text of `key` in `bundle` for the user's language (then in its "en" table), else `englishDefault`.
/// The text is returned untouched: "%" sequences stay as they are.
std::string text(const Bundle &bundle, std::string_view key, std::string_view englishDefault);

/// Fills "%@" (text) and "%lld" (whole number) in order of appearance; also "%1$@"/"%2$lld" by position and
/// "%%". Whole numbers are written for the formatting locale (`Formatting::locale`). A missing value leaves the
/// slot empty; a value of the other kind is written as text.
std::string fill(std::string_view format, std::initializer_list<FormatArg> args);
/// `fill` over a list of values.
std::string fill(std::string_view format, const std::vector<FormatArg> &args);

/// `text` of the key, then filled with `args`.
std::string format(const Bundle &bundle,
    std::string_view key,
    std::string_view englishDefault,
    std::initializer_list<FormatArg> args);

} // namespace Localizer

} // namespace gantrix
