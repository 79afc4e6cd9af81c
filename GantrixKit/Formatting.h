// Locale-aware texts for whole numbers, byte counts, size changes, whole percentages and "and" lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// Texts for byte counts, size changes, whole percentages and lists, written in one process-wide formatting
/// locale (initially "en_US"; the application sets it once at launch).
namespace Formatting
{

/// The formatting locale's identifier, such as "en_US" or "de_DE".
std::string locale();
/// Replaces the formatting locale (an ICU/POSIX locale identifier such as "de_DE" or "pt-BR").
void setLocale(std::string_view identifier);

/// A byte count in decimal units: "0 KB" for zero (a kit text), else "1 byte", "999 bytes", "12 KB", "1.5 MB",
/// "2.25 GB" in English; other languages take their own unit words. " kB" is always written " KB".
std::string bytes(std::int64_t count);
/// How a size changed, as a kit text: "About the same size", "<percent> smaller" or "<percent> larger"; none when
/// the size before is less than 1 byte.
std::optional<std::string> sizeChange(std::int64_t before, std::int64_t after);
/// A whole number with the locale's grouping and digits: 12345 gives "12,345" in US English, "12.345" in German.
std::string wholeNumber(std::int64_t number);
/// A whole percentage, 42 giving "42%" in English.
std::string percent(std::int64_t wholePercent);
/// The names joined as a list with "and": "a", "a and b", "a, b, and c" in US English.
std::string list(const std::vector<std::string> &names);

} // namespace Formatting

} // namespace gantrix
