// Strict JSON reading helpers, tagged unions, and the store's sorted compact JSON writer.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/Base64.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/DecodingError.h"

namespace gantrix
{

/// Thrown when a value cannot be written as JSON: text that is not UTF-8, or a number that is not finite.
class EncodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Strict JSON reading and the store's writer. Readers throw DecodingError with the platform's descriptions;
/// a Boolean is never a number and a number never a Boolean.
namespace Json
{

/// The store's writer: compact, object keys sorted by their bytes, every "/" written as "\/", integral floats
/// written without a fraction; throws EncodingError for text that is not UTF-8 or a number that is not finite.
std::string writeStoreJson(const nlohmann::json &value);

/// The deepest nesting of arrays and objects JSON text may have to be read: far more than any stored value needs.
inline constexpr std::size_t maxNestingDepth = 512;

/// True when the text's arrays and objects nest more than `limit` levels deep (brackets inside strings are not
/// counted); stops reading at the first level too deep, so text nested without end costs only its first bytes.
bool nestsDeeperThan(std::string_view bytes, std::size_t limit = maxNestingDepth);

/// Parses JSON text (a UTF-8 byte order mark is skipped); throws DecodingError (dataCorrupted,
/// "The given data was not valid JSON.") when it is not JSON or nests deeper than `maxNestingDepth`, which is
/// refused before it is parsed.
nlohmann::json parseJson(std::string_view bytes);

/// How the reader's messages name the value's type: "a number", "a string", "null", ...
std::string_view typeName(const nlohmann::json &value);

/// The value when it is an object; else throws typeMismatch (valueNotFound for null).
const nlohmann::json &asObject(const nlohmann::json &value);
/// The value when it is an array; else throws typeMismatch (valueNotFound for null).
const nlohmann::json &asArray(const nlohmann::json &value);
/// A JSON Boolean; anything else throws.
bool asBool(const nlohmann::json &value);
/// A JSON string; anything else throws.
std::string asString(const nlohmann::json &value);
/// Any JSON number as a double; a Boolean or anything else throws.
double asDouble(const nlohmann::json &value);
/// A JSON integer in [min, max], or a float that is exactly such an integer (40.0); else throws (typeMismatch for
/// other types, dataCorrupted when it does not fit). `typeLabel` names the type in messages ("Int", "UInt16").
std::int64_t asIntegerIn(const nlohmann::json &value, std::int64_t min, std::int64_t max, std::string_view typeLabel);
/// An ISO 8601 whole-second date string (see Date.h); else throws (dataCorrupted for a bad date).
Date asDate(const nlohmann::json &value);
/// A standard Base64 string; else throws (dataCorrupted for bad Base64).
Bytes asData(const nlohmann::json &value);

/// A JSON integer that fits in T (64-bit unsigned values are read up to the largest int64 only).
template<std::integral T>
requires(!std::same_as<T, bool>) T asInt(const nlohmann::json &value)
{
    constexpr std::int64_t max =
        std::cmp_greater(std::numeric_limits<T>::max(), std::numeric_limits<std::int64_t>::max())
        ? std::numeric_limits<std::int64_t>::max()
        : static_cast<std::int64_t>(std::numeric_limits<T>::max());
    const char *label = std::is_signed_v<T> ? (sizeof(T) == 8 ? "Int"
                                : sizeof(T) == 4              ? "Int32"
                                : sizeof(T) == 2              ? "Int16"
                                                              : "Int8")
                                            : (sizeof(T) == 8        ? "UInt"
                                                    : sizeof(T) == 4 ? "UInt32"
                                                    : sizeof(T) == 2 ? "UInt16"
                                                                     : "UInt8");
    return static_cast<T>(asIntegerIn(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()), max, label));
}

/// Number of elements of an array (0 for other values).
std::size_t arraySize(const nlohmann::json &array);
/// The element at `index` of an array.
const nlohmann::json &element(const nlohmann::json &array, std::size_t index);
/// The keys of an object, in order.
std::vector<std::string> keys(const nlohmann::json &object);
/// The member `key` of an object, or nullptr when absent (a null member is returned, not treated as absent).
const nlohmann::json *find(const nlohmann::json &object, std::string_view key);
/// True when the member is present and not null.
bool hasValue(const nlohmann::json &object, std::string_view key);
/// The member `key`; throws keyNotFound when absent and typeMismatch when `object` is no object.
const nlohmann::json &member(const nlohmann::json &object, std::string_view key);

/// Runs `read` on the member `key` (which must be present), putting `key` in front of any error's coding path.
template<class Read>
auto decode(const nlohmann::json &object, std::string_view key, Read &&read) -> decltype(read(object))
{
    const nlohmann::json &value = member(object, key);
    try {
        return read(value);
    } catch (DecodingError &error) {
        error.prependPath(std::string(key));
        throw;
    }
}

/// Like `decode`, but a missing or null member gives nothing; a present value that cannot be read still throws.
template<class Read>
auto decodeIfPresent(const nlohmann::json &object, std::string_view key, Read &&read)
    -> std::optional<std::decay_t<decltype(read(object))>>
{
    if (!hasValue(asObject(object), key)) {
        return std::nullopt;
    }
    return decode(object, key, std::forward<Read>(read));
}

/// One lenient attempt: the result of `read`, or nothing when it throws DecodingError.
template<class Read>
auto attempt(Read &&read) -> std::optional<std::decay_t<decltype(read())>>
{
    try {
        return read();
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

/// Reads every element of an array with `read`, in order; the first failure throws with "Index N" in its path.
template<class Read>
auto decodeArray(const nlohmann::json &value, Read &&read) -> std::vector<std::decay_t<decltype(read(value))>>
{
    const nlohmann::json &array = asArray(value);
    std::vector<std::decay_t<decltype(read(value))>> items;
    const std::size_t count = arraySize(array);
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            items.push_back(read(element(array, i)));
        } catch (DecodingError &error) {
            error.prependPath("Index " + std::to_string(i));
            throw;
        }
    }
    return items;
}

/// Reads every member of an object with `read` into a map keyed by member name; the first failure throws.
template<class Read>
auto decodeMap(const nlohmann::json &value, Read &&read) -> std::map<std::string, std::decay_t<decltype(read(value))>>
{
    const nlohmann::json &object = asObject(value);
    std::map<std::string, std::decay_t<decltype(read(value))>> items;
    for (const std::string &key : keys(object)) {
        items.emplace(key, decode(object, key, read));
    }
    return items;
}

/// `decode` for the common member types.
bool boolAt(const nlohmann::json &object, std::string_view key);
/// The string member `key`.
std::string stringAt(const nlohmann::json &object, std::string_view key);
/// The integer member `key` that fits in T.
template<std::integral T>
T intAt(const nlohmann::json &object, std::string_view key)
{
    return decode(object, key, [](const nlohmann::json &v) {
        return asInt<T>(v);
    });
}
/// A missing or null member gives nothing; any other non-string throws.
std::optional<std::string> optionalStringAt(const nlohmann::json &object, std::string_view key);
/// A missing or null member gives nothing; any other non-Boolean throws.
std::optional<bool> optionalBoolAt(const nlohmann::json &object, std::string_view key);

/// A date as stored: ISO 8601 whole-second UTC text.
nlohmann::json fromDate(Date date);
/// Bytes as stored: standard Base64 text with padding.
nlohmann::json fromData(const Bytes &bytes);

/// The case of a stored tagged union: its name and its payload object.
struct TaggedCase {
    std::string name;
    /// Points into the value that was read; valid while that value lives.
    const nlohmann::json *payload = nullptr;
};

/// Reads a tagged union `{"case":{...}}`: members that are no case name are ignored; zero or several case members
/// throw typeMismatch "Invalid number of keys found, expected one."; a case value that is not an object throws.
TaggedCase readTaggedCase(const nlohmann::json &value, std::initializer_list<std::string_view> caseNames);
/// The payload member "_0" of a case with a value, read with `read` (path: case name, "_0").
template<class Read>
auto decodeCaseValue(const TaggedCase &taggedCase, Read &&read) -> decltype(read(*taggedCase.payload))
{
    try {
        return decode(*taggedCase.payload, "_0", std::forward<Read>(read));
    } catch (DecodingError &error) {
        error.prependPath(taggedCase.name);
        throw;
    }
}
/// `{"name":{}}`, a case without a value.
nlohmann::json taggedCase(std::string_view name);
/// `{"name":{"_0":value}}`, a case with one value.
nlohmann::json taggedCase(std::string_view name, nlohmann::json value);

} // namespace Json
} // namespace gantrix
