// Unicode text helpers over ICU: case mapping, folding, searching, trimming and character classes.
#include "GantrixKit/Text.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace gantrix::Text
{

namespace
{

icu::UnicodeString toIcu(std::string_view text)
{
    // Turns UTF-8 into ICU's UTF-16 string, which every ICU step here works on; fromIcu converts
    // back.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string fromIcu(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// the start of the code point that ends at `end` (exclusive), when it is well formed
std::optional<Decoded> decodeBefore(std::string_view text, std::size_t end)
{
    // Tries start points 1 to 4 bytes before `end` and takes the first whose decoded length
    // reaches `end` exactly. For "é" (two bytes) ending at 2, length 1 lands on a continuation
    // byte and fails, and length 2 matches.
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const Decoded decoded = decodeAt(text, end - length);
        if (decoded.length == length) {
            return decoded;
        }
    }
    return std::nullopt;
}

const icu::Normalizer2 &normalizer(bool compose)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *instance =
        compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    return *instance;
}

std::string normalize(std::string_view text, bool compose)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = normalizer(compose).normalize(toIcu(text), status);
    // If normalization fails, the input comes back unchanged rather than empty.
    return U_SUCCESS(status) ? fromIcu(result) : std::string(text);
}

// Only characters whose decomposition type is wide or narrow are replaced by their compatibility
// decomposition. Full-width "Ａ" becomes "A", while other compatibility forms such as ligatures
// stay as they are.
icu::UnicodeString withoutWidth(const icu::UnicodeString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString out;
    // Steps by code point: char32At reads a surrogate pair as one character, and U16_LENGTH
    // advances by one or two units to match.
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString mapped;
        if ((type == U_DT_WIDE || type == U_DT_NARROW) && U_SUCCESS(status) && nfkc->getDecomposition(c, mapped)) {
            out += mapped;
        } else {
            out += c;
        }
        i += U16_LENGTH(c);
    }
    return out;
}

// Decomposes, drops nonspacing marks, then recomposes, so "é" becomes "e". A failed decomposition
// returns the text as given; a failed recomposition returns the stripped, decomposed text.
icu::UnicodeString withoutDiacritics(const icu::UnicodeString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = normalizer(false).normalize(text, status);
    if (U_FAILURE(status)) {
        return text;
    }
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            kept += c;
        }
        i += U16_LENGTH(c);
    }
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = normalizer(true).normalize(kept, status);
    return U_SUCCESS(status) ? composed : kept;
}

icu::UnicodeString foldIcu(std::string_view text, FoldOptions options)
{
    icu::UnicodeString value = toIcu(text);
    // The steps run in a fixed order: width first, then case folding, then diacritics.
    if (options.widthInsensitive) {
        value = withoutWidth(value);
    }
    if (options.caseInsensitive) {
        value.foldCase(U_FOLD_CASE_DEFAULT);
    }
    if (options.diacriticInsensitive) {
        value = withoutDiacritics(value);
    }
    return value;
}

bool containsFolded(std::string_view haystack, std::string_view needle, FoldOptions options)
{
    // An empty needle matches any haystack, even an empty one, without folding either side.
    if (needle.empty()) {
        return true;
    }
    return foldIcu(haystack, options).indexOf(foldIcu(needle, options)) >= 0;
}

// the process locale, except that the C/POSIX locale (ICU's en_US_POSIX) sorts by code point, capitals first,
// which no person expects of a list of names: it collates as the root locale instead
icu::Locale collatingLocale(const icu::Locale &locale)
{
    // Only the variant "POSIX" switches to root; every other locale is used as it is.
    return std::string_view(locale.getVariant()) == "POSIX" ? icu::Locale::getRoot() : locale;
}

// the collation locale and its collator; the collator is not shared between threads without the lock
struct Collation {
    // Guards both the locale and the collator, and every reader and writer below takes it.
    std::mutex lock;
    icu::Locale locale = collatingLocale(icu::Locale::getDefault());
    // Built lazily by localizedStandardCompare and reset whenever the locale changes.
    std::unique_ptr<icu::Collator> collator;
};

Collation &collation()
{
    // Built on first use, reading the default locale at that moment.
    static Collation instance;
    return instance;
}

icu::Locale currentLocale()
{
    Collation &c = collation();
    const std::lock_guard guard(c.lock);
    return c.locale;
}

} // namespace

std::string lowercased(std::string_view text)
{
    // links are mostly ASCII: map those without a trip through ICU
    if (std::all_of(text.begin(), text.end(), [](char c) {
            // Any byte of 0x80 or above sends the whole text through ICU with root-locale rules;
            // pure ASCII only maps A–Z in place.
            return static_cast<unsigned char>(c) < 0x80;
        })) {
        std::string lower(text);
        for (char &c : lower) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return lower;
    }
    return fromIcu(toIcu(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text)
{
    return fromIcu(toIcu(text).toUpper(icu::Locale::getRoot()));
}

std::string localizedLowercased(std::string_view text)
{
    // Uses the collation locale, so setCollationLocale changes these case rules too; a Turkish
    // locale lowercases "I" to a dotless "ı".
    return fromIcu(toIcu(text).toLower(currentLocale()));
}

std::string caseFolded(std::string_view text)
{
    // Locale-independent full case folding, so "ß" folds to "ss".
    return fromIcu(toIcu(text).foldCase(U_FOLD_CASE_DEFAULT));
}

std::string folded(std::string_view text, FoldOptions options)
{
    return fromIcu(foldIcu(text, options));
}

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle)
{
    return containsFolded(haystack, needle, {.caseInsensitive = true});
}

bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle)
{
    return containsFolded(haystack, needle, {.caseInsensitive = true, .diacriticInsensitive = true});
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle)
{
    if (needle.empty()) {
        return true;
    }
    // upper then lower by the locale's rules: "ß" meets "SS", and Turkish "I" stays apart from "i"
    const icu::Locale locale = currentLocale();
    const auto fold = [&locale](std::string_view text) {
        return toIcu(text).toUpper(locale).toLower(locale);
    };
    return fold(haystack).indexOf(fold(needle)) >= 0;
}

bool inTrimSet(char32_t c, TrimSet set)
{
    // Tab and space separators belong to every set. Newlines join for the two larger sets, and
    // control and format characters only for whitespacesNewlinesAndControls.
    const auto type = u_charType(static_cast<UChar32>(c));
    if (c == U'\t' || type == U_SPACE_SEPARATOR) {
        return true;
    }
    if (set == TrimSet::whitespaces) {
        return false;
    }
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) {
        return true;
    }
    return set == TrimSet::whitespacesNewlinesAndControls && (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR);
}

std::string trimmed(std::string_view text, TrimSet set)
{
    // Trims the front by decoding forward and the back by decoding backward. An invalid sequence
    // stops trimming on its side, and the back loop never passes `begin`, so fully trimmable text
    // gives an empty string.
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decodeAt(text, begin);
        if (d.length == 0 || !inTrimSet(d.codePoint, set)) {
            break;
        }
        begin += d.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const auto d = decodeBefore(text, end);
        if (!d || !inTrimSet(d->codePoint, set)) {
            break;
        }
        end -= d->length;
    }
    return std::string(text.substr(begin, end - begin));
}

bool isNewline(char32_t c)
{
    // Line feed through carriage return, NEL, line separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhiteSpaceProperty(char32_t c)
{
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isLetterMarkOrNumber(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetter(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isDecimalDigit(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Anything that is not an ASCII hex digit gives -1.
    return -1;
}

bool isValidUtf8(std::string_view text)
{
    // Valid exactly when decodeAt accepts every sequence from start to end; empty text is valid.
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        if (d.length == 0) {
            return false;
        }
        i += d.length;
    }
    return true;
}

std::optional<std::u32string> toCodePoints(std::string_view text)
{
    std::u32string out;
    // One slot per byte is enough, since every code point takes at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        if (d.length == 0) {
            return std::nullopt;
        }
        out += d.codePoint;
        i += d.length;
    }
    return out;
}

std::string fromCodePoints(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        // Values beyond U+10FFFF and surrogates become U+FFFD, so the append below only ever gets
        // encodable values of at most four bytes.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD;
        }
        char buffer[4];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        out.append(buffer, static_cast<std::size_t>(length));
    }
    return out;
}

std::string nfc(std::string_view text)
{
    return normalize(text, true);
}

std::string nfd(std::string_view text)
{
    return normalize(text, false);
}

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b)
{
    Collation &c = collation();
    const std::lock_guard guard(c.lock);
    // The collator is made under the lock on the first comparison after a locale change, with
    // numeric collation so "file 2" sorts before "file 10".
    if (!c.collator) {
        UErrorCode status = U_ZERO_ERROR;
        c.collator.reset(icu::Collator::createInstance(c.locale, status));
        if (U_FAILURE(status) || !c.collator) {
            // The failed collator is dropped, so the next call tries again.
            c.collator.reset();
            // without a collator fall back to folded byte order
            const std::string fa = caseFolded(a);
            const std::string fb = caseFolded(b);
            return fa < fb ? std::weak_ordering::less
                : fb < fa  ? std::weak_ordering::greater
                           : std::weak_ordering::equivalent;
        }
        c.collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        c.collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())),
            status);
    if (result == UCOL_LESS) {
        return std::weak_ordering::less;
    }
    // Any result other than less or greater reads as equivalent.
    return result == UCOL_GREATER ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

void setCollationLocale(std::string_view localeId)
{
    Collation &c = collation();
    const std::lock_guard guard(c.lock);
    // An empty id means the process default locale; in either case a POSIX variant maps to root.
    c.locale =
        collatingLocale(localeId.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(localeId).c_str()));
    // Dropping the collator makes the next comparison build one for the new locale.
    c.collator.reset();
}

std::string collationLocale()
{
    // Reports the locale after the POSIX-to-root switch, which can differ from the id given to
    // setCollationLocale.
    return currentLocale().getName();
}

} // namespace gantrix::Text
