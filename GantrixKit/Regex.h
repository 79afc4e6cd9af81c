// Regex: compiled ICU regular expressions whose every run is bounded by a time limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// Options of a pattern, as the ICU engine names its flags.
struct RegexOptions {
    bool caseInsensitive = false;
    bool allowCommentsAndWhitespace = false;
    /// The pattern is literal text.
    bool ignoreMetacharacters = false;
    bool dotMatchesLineSeparators = false;
    bool anchorsMatchLines = false;
    bool useUnixLineSeparators = false;
    bool useUnicodeWordBoundaries = false;

    bool operator==(const RegexOptions &) const = default;
};

/// Why running a pattern gave no answer.
enum class RegexFailure {
    /// The match took longer than the time limit (a pattern that backtracks without end).
    timedOut,
    /// Any other engine failure (input that is not UTF-8, the engine's stack limit).
    failed,
};

/// One match: for the whole match (group 0) and each capture group, its byte range and text, or nothing when the
/// group took no part.
struct RegexMatch {
    struct Group {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::string text;

        bool operator==(const Group &) const = default;
    };
    std::vector<std::optional<Group>> groups;

    bool operator==(const RegexMatch &) const = default;
};

/// The outcome of a search: a failure, or the first match when there is one.
struct RegexSearch {
    std::optional<RegexFailure> failure;
    std::optional<RegexMatch> match;
};

/// A compiled ICU regular expression (the dialect of the platform's regular expressions). Every run is bounded by
/// a time limit and reports a time-out as a failure, so callers can leave their input unchanged.
/// Byte offsets refer to the UTF-8 text given; a compiled Regex may be used from several threads.
class Regex final
{
public:
    /// ICU time-limit steps (about a millisecond each) a run may take by default.
    static constexpr std::int32_t defaultTimeLimit = 500;

    /// Compiles `pattern`; nothing when it does not compile, with ICU's reason in `error` when given.
    [[nodiscard]] static std::optional<Regex>
    compile(std::string_view pattern, RegexOptions options = {}, std::string *error = nullptr);
    /// The pattern that matches `text` literally (metacharacters escaped with "\").
    static std::string escapedPattern(std::string_view text);
    /// The template that inserts `text` literally ("\" and "$" escaped with "\").
    static std::string escapedTemplate(std::string_view text);

    Regex(const Regex &other);
    Regex &operator=(const Regex &other);
    Regex(Regex &&other) noexcept;
    Regex &operator=(Regex &&other) noexcept;
    ~Regex();

    /// The pattern as given.
    const std::string &pattern() const { return m_pattern; }
    /// Number of capture groups.
    std::size_t captureGroupCount() const;
    /// Changes the time limit of later runs (ICU steps; 0 means none).
    void setTimeLimit(std::int32_t steps) { m_timeLimit = steps; }

    /// Whether the pattern matches anywhere in `text`; nothing on time-out or failure.
    [[nodiscard]] std::optional<bool> matches(std::string_view text) const;
    /// The first match anywhere in `text`, or the failure.
    [[nodiscard]] RegexSearch firstMatch(std::string_view text) const;
    /// Every match replaced by `replacement` expanded as a template: "\" takes the next character literally,
    /// "$" with digits inserts that group (as many digits as the group count has; a group that did not take part
    /// or does not exist inserts nothing), a "$" without digits is itself. Nothing on time-out or failure.
    [[nodiscard]] std::optional<std::string> replaceAll(std::string_view text, std::string_view replacement) const;
    /// `replacement` expanded for one match of `text`, as `replaceAll` does it.
    static std::string expandTemplate(std::string_view replacement, const RegexMatch &match);

private:
    struct Impl;
    explicit Regex(std::string pattern, std::unique_ptr<Impl> impl);

    std::string m_pattern;
    std::unique_ptr<Impl> m_impl;
    std::int32_t m_timeLimit = defaultTimeLimit;
};

} // namespace gantrix
