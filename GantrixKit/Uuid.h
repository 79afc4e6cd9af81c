// Uuid: a 128-bit identifier written as 36 upper-case "8-4-4-4-12" characters.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// A 128-bit identifier, written as 36 upper-case characters "8-4-4-4-12".
class Uuid final
{
public:
    /// The nil identifier (all zero).
    Uuid() = default;
    /// The identifier with these 16 bytes.
    explicit Uuid(const std::array<std::uint8_t, 16> &bytes)
        : m_bytes(bytes)
    {
    }

    /// A new random (version 4) identifier.
    static Uuid random();
    /// Reads the hyphenated 36-character form, hex digits in either case; nothing for anything else.
    [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);

    /// Upper-case hyphenated text, e.g. "6F1D1A6E-0000-4000-8000-000000000001".
    std::string text() const;
    /// The 16 bytes.
    const std::array<std::uint8_t, 16> &bytes() const { return m_bytes; }
    /// True for the all-zero identifier.
    bool isNil() const;

    /// Reads a JSON string with `parse`; throws DecodingError (typeMismatch / dataCorrupted) otherwise.
    static Uuid fromJson(const nlohmann::json &value);
    /// The text as a JSON string.
    nlohmann::json toJson() const;

    /// Byte-wise comparison, the same order as the upper-case text.
    auto operator<=>(const Uuid &) const = default;
    /// Same bytes.
    bool operator==(const Uuid &) const = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace gantrix

/// Hashing for unordered containers.
template<>
struct std::hash<gantrix::Uuid> {
    std::size_t operator()(const gantrix::Uuid &uuid) const noexcept;
};
