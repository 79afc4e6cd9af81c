// Keys: the modifier keys held at a click, from event flags, as symbols and as JSON.
#include "BrantleCore/Keys.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

namespace
{

// the platform's event modifier flag of each member
struct FlagBit {
    std::uint64_t flag;
    Keys key;
};
constexpr std::array<FlagBit, 5> flagBits{{
    {0x20000, Keys::shift},
    {0x40000, Keys::control},
    {0x80000, Keys::option},
    {0x100000, Keys::command},
    {0x800000, Keys::fn},
}};

} // namespace

Keys Keys::fromEventFlags(std::uint64_t flags)
{
    Keys keys;
    for (const auto &bit : flagBits) {
        if ((flags & bit.flag) != 0) {
            keys.insert(bit.key);
        }
    }
    return keys;
}

std::string_view Keys::symbol(Keys member)
{
    for (const auto &[key, text] : symbols) {
        if (key == member) {
            return text;
        }
    }
    return {};
}

std::string Keys::symbolText() const
{
    std::string text;
    for (const auto &[key, symbol] : symbols) {
        if (contains(key)) {
            text += symbol;
        }
    }
    return text;
}

Keys Keys::fromJson(const nlohmann::json &json)
{
    return Keys{gantrix::Json::asInt<std::int64_t>(json)};
}

nlohmann::json Keys::toJson() const
{
    return rawValue;
}

} // namespace brantle
