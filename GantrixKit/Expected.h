// A value or the error that stopped it, for operations that report their end through a completion.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace gantrix
{

/// The kinds of failure that callers tell apart.
enum class ErrorKind {
    /// Known only by its text.
    other,
    /// What was asked for is not there (a hand-off: the target application; a start: the program).
    missing,
    /// The link did not reach the application in time, or a step of the menu route failed.
    notHandedOff,
    /// The step needs a grant (Accessibility) the program does not have.
    needsAccess,
    /// The link made a program's arguments longer than the system starts a program with.
    tooLong,
    /// Refused on purpose before anything was done: a launch that never changes default apps, a plan that cannot
    /// be carried out, a read the system's access control refused.
    refused,
    /// A file could not be read or written; `code()` has the system's reason.
    io,
    /// A desktop-system call failed, with the reason in plain words.
    platform,
};

/// The kind's name: "other", "missing", "notHandedOff", "needsAccess", "tooLong", "refused", "io", "platform".
std::string_view toString(ErrorKind kind);

/// Why an operation failed: its kind, a text for people and, where a caller needs it, the original detail (the
/// system's error code, a refusal's reason or a path).
class Error final
{
public:
    /// An error known only by its text.
    explicit Error(std::string message)
        : m_message(std::move(message))
    {
    }
    /// An error of `kind` with its text and detail.
    Error(ErrorKind kind, std::string message, std::string detail = {}, std::error_code code = {})
        : m_kind(kind)
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_code(code)
    {
    }
    /// The error of the exception being handled: its text, "unknown error" for one that is no `std::exception`.
    /// Only the exception's text is kept.
    static Error fromCurrentException();

    /// The kind.
    ErrorKind kind() const { return m_kind; }
    /// True when the error is of `kind`.
    bool is(ErrorKind kind) const { return m_kind == kind; }
    /// The text for people.
    const std::string &message() const { return m_message; }
    /// The text as logs and views show it: the message.
    const std::string &describe() const { return m_message; }
    /// The original detail where one was kept (a refusal's reason, a path); "" otherwise.
    const std::string &detail() const { return m_detail; }
    /// The system's error code of an I/O failure; empty otherwise.
    std::error_code code() const { return m_code; }

private:
    ErrorKind m_kind = ErrorKind::other;
    std::string m_message;
    std::string m_detail;
    std::error_code m_code;
};

namespace detail
{

/// In builds with assertions, an error that is destroyed without anyone having asked whether there was one is a
/// programming error. A copy hands the question on: the copy must be asked, the original counts as asked.
class Asked
{
public:
    Asked() = default;
#ifdef NDEBUG
    void mark(bool) const { }
    void seen() const { }
#else
    Asked(const Asked &other)
        : m_pending(other.m_pending)
    {
        other.m_pending = false;
    }
    Asked(Asked &&other) noexcept
        : m_pending(other.m_pending)
    {
        other.m_pending = false;
    }
    Asked &operator=(Asked other) noexcept
    {
        assert(!m_pending && "an error was dropped unread");
        m_pending = other.m_pending;
        other.m_pending = false;
        return *this;
    }
    ~Asked()
    {
        assert(!m_pending && "an error was dropped unread");
    }
    void mark(bool failed) const
    {
        m_pending = failed;
    }
    void seen() const
    {
        m_pending = false;
    }

private:
    mutable bool m_pending = false;
#endif
};

} // namespace detail

namespace detail
{

/// The error side that every result shares.
class ErrorSide
{
public:
    /// The error; only on failure.
    const Error &error() const
    {
        assert(m_error && "error() of a successful Expected");
        m_asked.seen();
        return *m_error;
    }
    /// The error's text; "" on success.
    std::string describe() const { return failed() ? m_error->describe() : std::string(); }
    /// Drops the result on purpose: for a holder that has no one left to tell.
    void ignore() const { m_asked.seen(); }

protected:
    ErrorSide() = default;
    explicit ErrorSide(Error error)
        : m_error(std::move(error))
    {
        m_asked.mark(true);
    }
    bool failed() const
    {
        m_asked.seen();
        return m_error.has_value();
    }

private:
    std::optional<Error> m_error;
    Asked m_asked;
};

} // namespace detail

/// The value of an operation that succeeded, or the error of one that failed. Ask `hasValue()` (or test it as a
/// bool) before reading either side: reading the wrong side is a programming error.
template<class T>
class [[nodiscard]] Expected : public detail::ErrorSide
{
    static_assert(!std::is_same_v<std::decay_t<T>, Error>, "an error is never the value");

public:
    /// Success with `value`.
    Expected(T value)
        : m_value(std::move(value))
    {
    }
    /// Failure with `error`.
    Expected(Error error)
        : ErrorSide(std::move(error))
    {
    }

    /// True on success.
    bool hasValue() const { return !failed(); }
    explicit operator bool() const { return hasValue(); }

    /// The value; only on success.
    const T &value() const &
    {
        assert(m_value && "value() of a failed Expected");
        return *m_value;
    }
    T &value() &
    {
        assert(m_value && "value() of a failed Expected");
        return *m_value;
    }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

private:
    std::optional<T> m_value;
};

/// Success without a value, or the error of a failure.
template<>
class [[nodiscard]] Expected<void> : public detail::ErrorSide
{
public:
    /// Success.
    Expected() = default;
    /// Failure with `error`.
    Expected(Error error)
        : ErrorSide(std::move(error))
    {
    }

    /// True on success.
    bool hasValue() const { return !failed(); }
    explicit operator bool() const { return hasValue(); }
};

} // namespace gantrix
