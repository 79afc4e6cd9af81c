// Standard padded Base64 encoding and strict decoding of raw bytes, as JSON stores them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// Raw bytes, as stored in JSON as Base64 text.
using Bytes = std::vector<std::uint8_t>;

/// Standard Base64 (alphabet A-Z a-z 0-9 + /) with "=" padding.
std::string base64Encode(std::span<const std::uint8_t> bytes);

/// The same for the bytes of a text.
std::string base64Encode(std::string_view bytes);

/// Decodes padded standard Base64; nothing for whitespace, other characters, bad length or bad padding.
[[nodiscard]] std::optional<Bytes> base64Decode(std::string_view text);

} // namespace gantrix
