#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "GantrixKit/Text.h"

namespace brantle
{

/// Default Unicode lower-casing (root locale); ASCII text, the common case in links, is mapped without ICU.
inline std::string lowerCased(std::string_view text)
{
    if (!std::all_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) {
        return gantrix::Text::lowercased(text);
    }
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace brantle
