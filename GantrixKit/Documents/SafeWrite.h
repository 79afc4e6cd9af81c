// Writing result files via a scratch folder so a failed one never shows or replaces a user's file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "GantrixKit/Documents/OutputNaming.h"

namespace gantrix
{

/// The result could not be stored. It carries no words of its own: callers choose them.
class SafeWriteError : public std::runtime_error
{
public:
    /// The only case.
    enum class Code {
        cantSave,
    };

    explicit SafeWriteError(Code code = Code::cantSave)
        : std::runtime_error("cantSave")
        , m_code(code)
    {
    }

    /// Always `cantSave`.
    Code code() const { return m_code; }
    bool operator==(const SafeWriteError &other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

/// Writing result files so that a failed or half-written result never shows up beside the user's files and never
/// replaces one: the caller writes into a private scratch folder on the destination's file system, and only the
/// finished file is moved, flushed to disk, under the first free name without replacing anything.
namespace SafeWrite
{

/// Writes the file at the path it is given; may throw.
using Body = std::function<void(const std::filesystem::path &)>;

/// A new, empty scratch folder (mode 0700), on the file system of `near` (or of its nearest existing folder) when
/// one can be made there: a temporary or cache folder on that file system, else a hidden folder in that nearest
/// folder, else a folder in the temporary folder. The caller owns it. Throws std::filesystem::filesystem_error.
std::filesystem::path scratch(const std::filesystem::path &near);

/// Lets `body` write the result, then stores it as `OutputNaming::url` names it (in `folder`, else beside `near`)
/// and returns where. Throws the body's own error unchanged, or SafeWriteError when the result cannot be stored.
std::filesystem::path writeNear(const std::filesystem::path &near,
    std::string_view ext,
    const std::optional<std::string> &suffix,
    const std::optional<std::filesystem::path> &folder,
    const Body &body);

/// As `writeNear`, named as `OutputNaming::named` names it in `folder`. A name that is not a single file name
/// (holding "/", or "." or "..") is refused with SafeWriteError.
std::filesystem::path
writeNamed(std::string_view name, std::string_view ext, const std::filesystem::path &folder, const Body &body);

namespace detail
{

/// Gives the target's path, asking `exists` about each candidate.
using Namer = std::function<std::filesystem::path(const OutputNaming::Exists &)>;

/// The steps both writes share, with the test for taken names open to tests.
std::filesystem::path write(const std::filesystem::path &destination,
    const Namer &name,
    const Body &body,
    const OutputNaming::Exists &exists);

} // namespace detail
} // namespace SafeWrite
} // namespace gantrix
