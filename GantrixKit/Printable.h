// Reading UTF-8 and writing text as a terminal may show it, with nothing but the C++ library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The UTF-8 reading and terminal escaping that small programs without ICU share with the kit (`Text`).
namespace gantrix::Text
{

/// One code point read from UTF-8.
struct Decoded {
    char32_t codePoint = 0;
    /// Its length in bytes; 0 when the bytes there are no well-formed sequence.
    std::size_t length = 0;
};

/// The well-formed UTF-8 sequence at `pos` (before the end of `text`): no overlong form, surrogate or value past
/// U+10FFFF; length 0 otherwise.
Decoded decodeAt(std::string_view text, std::size_t pos);

/// `text` as a terminal may show it: control characters (C0, DEL, C1) as "\x1b", the bidirectional formatting
/// characters and the line and paragraph separators as "\u202e", and a byte of malformed UTF-8 as "\xff", so that
/// a name from outside cannot add a line, move the cursor or turn round what follows. With `keepLines`, "\n" stays.
std::string printable(std::string_view text, bool keepLines = false);

} // namespace gantrix::Text
