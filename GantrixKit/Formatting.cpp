// Locale-aware texts for byte counts, size changes, percentages and lists.
#include "GantrixKit/Formatting.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "GantrixKit/Copy.h"

namespace gantrix::Formatting
{
namespace
{

namespace number = icu::number;

struct Unit {
    const char *identifier;
    const char *english;
    int fractionDigits;
};

// Decimal units as file sizes are shown: bytes and KB whole, MB with one decimal, larger units with two.
constexpr std::array<Unit, 7> units{{
    {"byte", "bytes", 0},
    {"kilobyte", "KB", 0},
    {"megabyte", "MB", 1},
    {"gigabyte", "GB", 2},
    {"terabyte", "TB", 2},
    {"petabyte", "PB", 2},
    {"exabyte", "EB", 2},
}};

// A function-local static is built on first call, so the lock exists before any caller takes it,
// whatever the order in which globals are set up.
std::mutex &localeLock()
{
    static std::mutex lock;
    return lock;
}

std::string &localeStore()
{
    // The shared identifier starts as "en_US" and is only read or written through `locale()` and
    // `setLocale()`, which hold `localeLock()`.
    static std::string identifier = "en_US";
    return identifier;
}

icu::Locale currentLocale()
{
    // Reads the identifier under the lock on every call, so each text uses the locale as it is at
    // that moment.
    return icu::Locale::createCanonical(locale().c_str());
}

bool isEnglish(const icu::Locale &locale)
{
    // Only the language is compared, so "en_US" and "en_GB" both take the English unit words in
    // `byteText`.
    return std::string_view(locale.getLanguage()) == "en";
}

std::string utf8(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The number written in the locale with up to `digits` decimals, halves rounded away from zero.
number::LocalizedNumberFormatter numberFormatter(const icu::Locale &locale, int digits)
{
    return number::NumberFormatter::withLocale(locale)
        .precision(number::Precision::maxFraction(digits))
        .roundingMode(UNUM_ROUND_HALFUP);
}

std::string formatNumber(const number::LocalizedNumberFormatter &formatter, double value)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    // On an ICU failure, std::to_string gives the plain digits with six decimals and no locale
    // grouping.
    return U_SUCCESS(status) ? utf8(text) : std::to_string(value);
}

std::string byteText(const icu::Locale &locale, std::size_t unitIndex, double value, double magnitude)
{
    const Unit &unit = units[unitIndex];
    if (isEnglish(locale)) {
        // English unit words as file sizes are shown: "1 byte", "2 bytes", "12 KB"
        const std::string digits = formatNumber(numberFormatter(locale, unit.fractionDigits), value);
        // Only a magnitude of exactly 1 takes the singular, so -1 gives "-1 byte" and 0.5 never
        // occurs.
        const char *word = unitIndex == 0 && magnitude == 1 ? "byte" : unit.english;
        return digits + " " + word;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureUnit measure = icu::MeasureUnit::forIdentifier(unit.identifier, status);
    if (U_FAILURE(status)) {
        // An identifier ICU does not know still gives the number with the English abbreviation.
        return formatNumber(numberFormatter(locale, unit.fractionDigits), value) + " " + unit.english;
    }
    return formatNumber(numberFormatter(locale, unit.fractionDigits).unit(measure).unitWidth(UNUM_UNIT_WIDTH_SHORT),
        value);
}

// The percentage of an already rounded whole number, which may lie beyond the 64-bit range.
std::string percentText(double wholePercent)
{
    // The formatter is built on each call; Precision::integer rounds any fraction, and the percent
    // unit writes the value as given, so 42 gives "42%".
    const auto formatter = number::NumberFormatter::withLocale(currentLocale())
                               .unit(icu::MeasureUnit::getPercent())
                               .precision(number::Precision::integer());
    return formatNumber(formatter, wholePercent);
}

} // namespace

std::string locale()
{
    const std::lock_guard guard(localeLock());
    return localeStore();
}

void setLocale(std::string_view identifier)
{
    const std::lock_guard guard(localeLock());
    localeStore() = std::string(identifier);
}

std::string bytes(std::int64_t count)
{
    if (count == 0) {
        return Copy::text("unit.zeroKB", "0 KB");
    }
    const icu::Locale locale = currentLocale();
    const double magnitude = std::abs(static_cast<double>(count));
    std::size_t unitIndex = 0;
    double scale = 1;
    // Finds the largest unit at most the magnitude: 1,500,000 passes 1000 and 1,000,000, giving
    // scale 1e6, MB and "1.5 MB". The sign is dropped here and kept in `value`.
    while (unitIndex + 1 < units.size() && magnitude >= scale * 1000) {
        scale *= 1000;
        ++unitIndex;
    }
    // a value that rounds up to 1000 of its unit is written in the next unit ("1 MB", not "1,000 KB")
    const double step = std::pow(10.0, units[unitIndex].fractionDigits);
    // 999,600 bytes first lands in KB with 0 decimals; round(999.6) is 1000, so it moves to MB,
    // and 0.9996 rounds to "1 MB".
    if (unitIndex + 1 < units.size() && std::round(magnitude / scale * step) / step >= 1000) {
        scale *= 1000;
        ++unitIndex;
    }
    const double value = static_cast<double>(count) / scale;
    // Any " kB" in the result becomes " KB", whatever the locale wrote.
    return replaceAll(byteText(locale, unitIndex, value, magnitude), " kB", " KB");
}

std::optional<std::string> sizeChange(std::int64_t before, std::int64_t after)
{
    // A size before of 0 or less would divide by zero or give a meaningless sign, so no text is
    // given.
    if (before < 1) {
        return std::nullopt;
    }
    // The change is a whole percent of `before`: 200 to 150 gives -25, written "25% smaller"; 1000
    // to 1004 gives 0.4, which rounds to "About the same size".
    const double change =
        std::round((static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(before) * 100.0);
    if (change == 0) {
        return Copy::text("size.same", "About the same size");
    }
    if (change < 0) {
        return Copy::format("size.smaller", "%@ smaller", {percentText(-change)});
    }
    return Copy::format("size.larger", "%@ larger", {percentText(change)});
}

std::string wholeNumber(std::int64_t number)
{
    // texts with counts are filled often (every row of a list): one formatter per locale and thread
    thread_local std::string formatterLocale;
    // The cached formatter is kept per thread, so no lock is needed to use it; it is rebuilt only
    // when the locale identifier differs from the one it was made for.
    thread_local std::optional<number::LocalizedNumberFormatter> formatter;
    const std::string identifier = locale();
    if (!formatter || formatterLocale != identifier) {
        formatter = number::NumberFormatter::withLocale(icu::Locale::createCanonical(identifier.c_str()))
                        .precision(number::Precision::integer());
        formatterLocale = identifier;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter->formatInt(number, status).toString(status);
    return U_SUCCESS(status) ? utf8(text) : std::to_string(number);
}

std::string percent(std::int64_t wholePercent)
{
    return percentText(static_cast<double>(wholePercent));
}

std::string list(const std::vector<std::string> &names)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(currentLocale(), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> items;
    items.reserve(names.size());
    for (const std::string &name : names) {
        items.push_back(icu::UnicodeString::fromUTF8(name));
    }
    icu::UnicodeString joined;
    // Formatting is tried only when the formatter exists and creation succeeded, so `status`
    // carries either error to the fallback check.
    if (formatter && U_SUCCESS(status)) {
        formatter->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
    }
    if (!formatter || U_FAILURE(status)) {
        // without the locale's list words the names still show, joined with commas
        std::string plain;
        for (const std::string &name : names) {
            plain += (plain.empty() ? "" : ", ") + name;
        }
        return plain;
    }
    return utf8(joined);
}

} // namespace gantrix::Formatting
