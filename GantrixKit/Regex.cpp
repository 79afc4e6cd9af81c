// Regex over ICU: compiling patterns and running matches under a time limit.
#include "GantrixKit/Regex.h"

#include <fmt/format.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "GantrixKit/Text.h"

namespace gantrix
{

// Holds the ICU pattern behind a pointer, so that ICU headers appear only in this file.
struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace
{

// ICU lengths are 32-bit, so the size is narrowed. Callers check that the text is valid UTF-8
// first, so the UTF-16 copy corresponds to the bytes given, code point for code point.
icu::UnicodeString toIcu(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// Each option sets one ICU flag; options left false add nothing.
std::uint32_t icuFlags(const RegexOptions &options)
{
    std::uint32_t flags = 0;
    flags |= options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    flags |= options.allowCommentsAndWhitespace ? UREGEX_COMMENTS : 0;
    flags |= options.ignoreMetacharacters ? UREGEX_LITERAL : 0;
    flags |= options.dotMatchesLineSeparators ? UREGEX_DOTALL : 0;
    flags |= options.anchorsMatchLines ? UREGEX_MULTILINE : 0;
    flags |= options.useUnixLineSeparators ? UREGEX_UNIX_LINES : 0;
    flags |= options.useUnicodeWordBoundaries ? UREGEX_UWORD : 0;
    return flags;
}

// Only ICU's time-out code is told apart; every other error code becomes `failed`.
RegexFailure failureOf(UErrorCode status)
{
    return status == U_REGEX_TIME_OUT ? RegexFailure::timedOut : RegexFailure::failed;
}

// One run over one text: the UTF-16 copy ICU searches and the byte offset of every UTF-16 index.
class Run
{
public:
    // Builds `m_offsets`, which maps each UTF-16 index to a byte offset in the original text, plus
    // one extra entry for the end. Example: for "aé😀", 'a' is unit 0 at byte 0, 'é' is unit 1 at
    // byte 1, and '😀' takes units 2 and 3, both at byte 3. The end is index 4 at byte 7, giving
    // [0, 1, 3, 3, 7].
    Run(const icu::RegexPattern &pattern, std::string_view text, std::int32_t timeLimit)
        : m_text(text)
        , m_input(toIcu(text))
    {
        m_offsets.reserve(static_cast<std::size_t>(m_input.length()) + 1);
        std::size_t byte = 0;
        for (std::int32_t i = 0; i < m_input.length();) {
            const UChar32 c = m_input.char32At(i);
            const std::int32_t units = U16_LENGTH(c);
            for (std::int32_t k = 0; k < units; ++k) {
                m_offsets.push_back(byte);
            }
            byte += static_cast<std::size_t>(U8_LENGTH(c));
            i += units;
        }
        m_offsets.push_back(byte);
        // The matcher searches `m_input`. That member is declared before `m_matcher`, so it is
        // destroyed after the matcher.
        m_matcher.reset(pattern.matcher(m_input, m_status));
        if (U_SUCCESS(m_status)) {
            // The time limit belongs to this matcher alone, so runs never change the shared
            // pattern.
            m_matcher->setTimeLimit(timeLimit, m_status);
        }
    }

    // the next match, nothing at the end; the failure is kept in status()
    std::optional<RegexMatch> next()
    {
        // `find` can return false and still set a failure such as a time-out, so the status is
        // checked again after it.
        if (U_FAILURE(m_status) || !m_matcher->find(m_status) || U_FAILURE(m_status)) {
            return std::nullopt;
        }
        RegexMatch match;
        const std::int32_t groups = m_matcher->groupCount();
        for (std::int32_t g = 0; g <= groups; ++g) {
            const std::int32_t start = m_matcher->start(g, m_status);
            const std::int32_t end = m_matcher->end(g, m_status);
            if (U_FAILURE(m_status)) {
                return std::nullopt;
            }
            // ICU reports -1 for a group that took no part, and that becomes an empty optional.
            if (start < 0) {
                match.groups.emplace_back();
                continue;
            }
            // ICU indices fall on code point boundaries, and the end index has its own table
            // entry, so both lookups give exact byte offsets.
            const std::size_t begin = m_offsets[static_cast<std::size_t>(start)];
            const std::size_t stop = m_offsets[static_cast<std::size_t>(end)];
            match.groups.push_back(RegexMatch::Group{begin, stop, std::string(m_text.substr(begin, stop - begin))});
        }
        return match;
    }

    UErrorCode status() const { return m_status; }

private:
    std::string_view m_text;
    icu::UnicodeString m_input;
    std::vector<std::size_t> m_offsets;
    std::unique_ptr<icu::RegexMatcher> m_matcher;
    UErrorCode m_status = U_ZERO_ERROR;
};

} // namespace

Regex::Regex(std::string pattern, std::unique_ptr<Impl> impl)
    : m_pattern(std::move(pattern))
    , m_impl(std::move(impl))
{
}

// The pattern is cloned, so the copy and the original own separate ICU pattern objects.
Regex::Regex(const Regex &other)
    : m_pattern(other.m_pattern)
    , m_impl(std::make_unique<Impl>(Impl{std::unique_ptr<icu::RegexPattern>(other.m_impl->pattern->clone())}))
    , m_timeLimit(other.m_timeLimit)
{
}

// Assignment makes a copy and then move-assigns it.
Regex &Regex::operator=(const Regex &other)
{
    if (this != &other) {
        *this = Regex(other);
    }
    return *this;
}

Regex::Regex(Regex &&other) noexcept = default;
Regex &Regex::operator=(Regex &&other) noexcept = default;
Regex::~Regex() = default;

// Text that is not UTF-8 is rejected before conversion, because ICU's UTF-8 conversion would
// substitute replacement characters for bad bytes.
std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options, std::string *error)
{
    if (!Text::isValidUtf8(pattern)) {
        if (error != nullptr) {
            *error = "the pattern is not UTF-8 text";
        }
        return std::nullopt;
    }
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toIcu(pattern), icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !compiled) {
        // The message is ICU's error name and the parse offset it reports.
        if (error != nullptr) {
            *error = fmt::format("{} at offset {}", u_errorName(status), parseError.offset);
        }
        return std::nullopt;
    }
    return Regex(std::string(pattern), std::make_unique<Impl>(Impl{std::move(compiled)}));
}

// Works byte by byte: bytes of multibyte UTF-8 are never in the set, so they pass unchanged.
// Example: "a.b" becomes "a\.b".
std::string Regex::escapedPattern(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // a backslash before ASCII punctuation always stands for the character itself
        if (std::string_view("\\*?+[](){}^$|./-#&~:<>=!,\"'%@;`").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Example: "$1\" becomes "\$1\\", which `expandTemplate` turns back into "$1\".
std::string Regex::escapedTemplate(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '$') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// ICU gives the group count only through a matcher, so a throwaway matcher is built. It reports 0
// if the matcher cannot be made.
std::size_t Regex::captureGroupCount() const
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(m_impl->pattern->matcher(status));
    return U_SUCCESS(status) ? static_cast<std::size_t>(matcher->groupCount()) : 0;
}

std::optional<bool> Regex::matches(std::string_view text) const
{
    const RegexSearch search = firstMatch(text);
    if (search.failure) {
        return std::nullopt;
    }
    return search.match.has_value();
}

RegexSearch Regex::firstMatch(std::string_view text) const
{
    if (!Text::isValidUtf8(text)) {
        return {RegexFailure::failed, std::nullopt};
    }
    // A new `Run` for each call keeps matcher state out of the shared object.
    Run run(*m_impl->pattern, text, m_timeLimit);
    auto match = run.next();
    if (U_FAILURE(run.status())) {
        return {failureOf(run.status()), std::nullopt};
    }
    return {std::nullopt, std::move(match)};
}

// Copies the text between matches and appends each expanded template in place of its match.
std::optional<std::string> Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    if (!Text::isValidUtf8(text)) {
        return std::nullopt;
    }
    Run run(*m_impl->pattern, text, m_timeLimit);
    std::string out;
    std::size_t copied = 0;
    while (const auto match = run.next()) {
        const RegexMatch::Group &whole = *match->groups.front();
        // Matches come in order and do not overlap, so `whole.begin` is never before `copied`.
        out.append(text.substr(copied, whole.begin - copied));
        out += expandTemplate(replacement, *match);
        copied = whole.end;
    }
    // On a failure part-way through, the output built so far is discarded.
    if (U_FAILURE(run.status())) {
        return std::nullopt;
    }
    out.append(text.substr(copied));
    return out;
}

// Example: with 12 groups (group 0 and 11 captures), "$" reads up to two digits, so "$12" is group
// 12. With 3 groups it reads one digit, so "$12" is group 1 followed by a literal "2".
std::string Regex::expandTemplate(std::string_view replacement, const RegexMatch &match)
{
    // "$" reads as many digits as the number of groups (whole match included) has
    std::size_t maxDigits = 1;
    // Capping the count at 20 digits keeps the number built from the digits within `std::size_t`.
    for (std::size_t magnitude = 10; magnitude < match.groups.size() && maxDigits < 20; magnitude *= 10) {
        ++maxDigits;
    }
    std::string out;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        // A backslash at the very end of the template has nothing to escape and is dropped.
        if (c == '\\') {
            if (i + 1 < replacement.size()) {
                out += replacement[++i];
            }
            continue;
        }
        if (c != '$') {
            out += c;
            continue;
        }
        std::size_t digits = 0;
        std::size_t group = 0;
        while (digits < maxDigits && i + 1 + digits < replacement.size() && replacement[i + 1 + digits] >= '0'
            && replacement[i + 1 + digits] <= '9') {
            group = group * 10 + static_cast<std::size_t>(replacement[i + 1 + digits] - '0');
            ++digits;
        }
        if (digits == 0) {
            out += '$';
            continue;
        }
        // A group number past the last group, or a group that took no part, inserts nothing, but
        // its digits are still consumed.
        if (group < match.groups.size() && match.groups[group]) {
            out += match.groups[group]->text;
        }
        i += digits;
    }
    return out;
}

} // namespace gantrix
