// Strict JSON reading helpers with their DecodingError messages, and the store's JSON writer.
#include "GantrixKit/Json.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/Text.h"

namespace gantrix::Json
{

namespace
{

using nlohmann::json;

// Appends the text as a quoted JSON string. It checks UTF-8 validity before writing anything, so a
// refused string leaves `out` unchanged. Bytes at or above 0x80 are copied as they are, so
// multi-byte UTF-8 sequences pass through unescaped.
void writeString(std::string &out, std::string_view text)
{
    if (!Text::isValidUtf8(text)) {
        throw EncodingError("Unable to encode string as UTF-8.");
    }
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // Every "/" is escaped, even though JSON allows it bare. This is part of the store's
        // output form that the header promises.
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// NaN and both infinities have no JSON form, so they throw instead of writing text a reader would
// reject.
void writeNumber(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        throw EncodingError(fmt::format("Unable to encode {} directly in JSON.", value));
    }
    // integral values print without a fraction while every integer is still exact
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        out += fmt::format("{:.0f}", value);
    } else {
        out += fmt::format("{}", value);
    }
}

// Writes a value recursively with no whitespace. Integers stored as int64 or uint64 are printed
// from those types directly, so they never pass through a double and lose digits. Only floats go
// through writeNumber.
void writeValue(std::string &out, const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        out += "null";
        return;
    case json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case json::value_t::number_integer:
        out += fmt::format("{}", value.get<std::int64_t>());
        return;
    case json::value_t::number_unsigned:
        out += fmt::format("{}", value.get<std::uint64_t>());
        return;
    case json::value_t::number_float:
        writeNumber(out, value.get<double>());
        return;
    case json::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        return;
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json &item : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeValue(out, item);
        }
        out += ']';
        return;
    }
    case json::value_t::object: {
        // the object's map orders keys by their bytes already
        out += '{';
        bool first = true;
        for (const auto &[key, item] : value.items()) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeString(out, key);
            out += ':';
            writeValue(out, item);
        }
        out += '}';
        return;
    }
    // Binary and discarded values leave the switch and reach the throw below.
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    throw EncodingError("Unable to encode a value that has no JSON form.");
}

// The found type is worded by typeName, so the message reads, for example, "Expected to decode
// Bool but found a string instead."
std::string expectedMessage(std::string_view type, const json &found)
{
    return fmt::format("Expected to decode {} but found {} instead.", type, typeName(found));
}

// JSON's own name of the value's type, for whoever words the error for a reader of the file
std::string jsonType(const json &value)
{
    // Binary and discarded values have no JSON name and give an empty string.
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "number";
    case json::value_t::string:
        return "string";
    case json::value_t::array:
        return "array";
    case json::value_t::object:
        return "object";
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return "";
}

// the value's type must be `ok` (`expected` in JSON's words); null is valueNotFound, anything else typeMismatch
void require(bool ok, std::string_view type, std::string_view expected, const json &value)
{
    // A null gets its own valueNotFound error rather than typeMismatch. Callers can then tell a
    // missing value apart from one of the wrong kind.
    if (ok) {
        return;
    }
    if (value.is_null()) {
        throw DecodingError::valueNotFound(fmt::format("Expected {} value but found null instead.", type))
            .withTypes(std::string(expected), "null");
    }
    throw DecodingError::typeMismatch(expectedMessage(type, value)).withTypes(std::string(expected), jsonType(value));
}

} // namespace

// The output is built in a local string and returned only when writing finishes. An EncodingError
// thrown partway leaves the caller with no partial text.
std::string writeStoreJson(const json &value)
{
    std::string out;
    writeValue(out, value);
    return out;
}

// Counts bracket depth in one pass without parsing. `escaped` makes the byte after a backslash
// inside a string inert, so "\"" does not end the string. A closer at depth 0 is ignored rather
// than decrementing the unsigned counter below zero. Example with limit 2: "[[[" returns true at
// the third byte; "[\"[[[\"]" returns false.
bool nestsDeeperThan(std::string_view bytes, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

json parseJson(std::string_view bytes)
{
    // the parser's work and memory grow with each level: text nested without end is refused before it is parsed
    if (nestsDeeperThan(bytes)) {
        // Too-deep text gets the same error as malformed text, so a caller cannot distinguish the
        // two cases.
        throw DecodingError::dataCorrupted("The given data was not valid JSON.");
    }
    try {
        return json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception &) {
        throw DecodingError::dataCorrupted("The given data was not valid JSON.");
    }
}

std::string_view typeName(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "a null value";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        // Objects are called dictionaries, in the platform's wording for decoding errors.
        return "a dictionary";
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return "an unknown value";
}

const json &asObject(const json &value)
{
    require(value.is_object(), "Dictionary<String, Any>", "object", value);
    return value;
}

const json &asArray(const json &value)
{
    require(value.is_array(), "Array<Any>", "array", value);
    return value;
}

bool asBool(const json &value)
{
    require(value.is_boolean(), "Bool", "boolean", value);
    return value.get<bool>();
}

std::string asString(const json &value)
{
    require(value.is_string(), "String", "string", value);
    return value.get<std::string>();
}

double asDouble(const json &value)
{
    // A Boolean is not a number to the library, so true is rejected here rather than read as 1.
    require(value.is_number(), "Double", "number", value);
    return value.get<double>();
}

std::int64_t asIntegerIn(const json &value, std::int64_t min, std::int64_t max, std::string_view typeLabel)
{
    require(value.is_number(), typeLabel, "number", value);
    const auto doesNotFit = [&](const std::string &number) {
        return DecodingError::dataCorrupted(
            fmt::format("Parsed JSON number <{}> does not fit in {}.", number, typeLabel));
    };
    // The library stores non-negative integers parsed from text as unsigned. These cannot be below
    // zero, so only `max` is checked here; 300 read as UInt8 (max 255) throws "does not fit".
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max)) {
            throw doesNotFit(fmt::format("{}", number));
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max) {
            throw doesNotFit(fmt::format("{}", number));
        }
        return number;
    }
    // a float is an integer only when it is one exactly: 40.0 reads, 40.5 and 1e300 do not
    const double number = value.get<double>();
    // 2^63 is the first value past int64's range. The float is range-checked before the cast
    // because converting an out-of-range double to an integer is undefined. -2^63 itself is
    // accepted.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number < -twoTo63 || number >= twoTo63) {
        throw doesNotFit(fmt::format("{}", number));
    }
    // At this point the cast is exact. For example, 40.0 becomes 40, which is then checked against
    // min and max like any other integer.
    const auto integer = static_cast<std::int64_t>(number);
    if (integer < min || integer > max) {
        throw doesNotFit(fmt::format("{}", number));
    }
    return integer;
}

Date asDate(const json &value)
{
    require(value.is_string(), "Date", "string", value);
    // parseIso8601 returns nothing for a malformed string. That case is reported as dataCorrupted,
    // after the type check has already passed.
    const auto date = parseIso8601(value.get_ref<const std::string &>());
    if (!date) {
        throw DecodingError::dataCorrupted("Expected date string to be ISO8601-formatted.");
    }
    return *date;
}

Bytes asData(const json &value)
{
    require(value.is_string(), "Data", "string", value);
    // An empty optional from base64Decode means the text was not valid Base64. A valid decode is
    // moved out rather than copied.
    auto bytes = base64Decode(value.get_ref<const std::string &>());
    if (!bytes) {
        throw DecodingError::dataCorrupted("Encountered Data is not valid Base64.");
    }
    return std::move(*bytes);
}

std::size_t arraySize(const json &array)
{
    // Unlike the other readers, this never throws: anything that is not an array simply has zero
    // elements.
    return array.is_array() ? array.size() : 0;
}

const json &element(const json &array, std::size_t index)
{
    // The array check comes first, so a non-array throws a DecodingError. An index past the end is
    // left to the library's `at`, which throws its own out_of_range exception.
    return asArray(array).at(index);
}

// Keys come in the object map's order, which is sorted by bytes, not the order they had in the
// text.
std::vector<std::string> keys(const json &object)
{
    std::vector<std::string> names;
    for (const auto &item : asObject(object).items()) {
        names.push_back(item.key());
    }
    return names;
}

const json *find(const json &object, std::string_view key)
{
    const json &container = asObject(object);
    const auto it = container.find(key);
    // A member whose value is null is still found and returned. Only an absent key gives nullptr.
    return it == container.end() ? nullptr : &*it;
}

bool hasValue(const json &object, std::string_view key)
{
    const json *value = find(object, key);
    // Absent and null are treated alike here. This is what lets decodeIfPresent turn both into
    // nothing.
    return value != nullptr && !value->is_null();
}

const json &member(const json &object, std::string_view key)
{
    const json *value = find(object, key);
    // Only absence is reported here. A null or wrongly typed member is returned, and the reader
    // that consumes it raises the error.
    if (value == nullptr) {
        throw DecodingError::keyNotFound(fmt::format("No value associated with key \"{}\".", key))
            .withMissingKey(std::string(key));
    }
    return *value;
}

bool boolAt(const json &object, std::string_view key)
{
    return decode(object, key, asBool);
}

std::string stringAt(const json &object, std::string_view key)
{
    return decode(object, key, asString);
}

std::optional<std::string> optionalStringAt(const json &object, std::string_view key)
{
    return decodeIfPresent(object, key, asString);
}

std::optional<bool> optionalBoolAt(const json &object, std::string_view key)
{
    return decodeIfPresent(object, key, asBool);
}

json fromDate(Date date)
{
    // The ISO 8601 text becomes a JSON string through the library's conversion from std::string.
    return iso8601(date);
}

json fromData(const Bytes &bytes)
{
    return base64Encode(bytes);
}

// Looks at every member of the object against every case name. Members that are not case names are
// ignored, so {"a":{},"x":1} with case "a" reads as "a". The payload pointer refers into `value`
// and is valid only while `value` lives.
TaggedCase readTaggedCase(const json &value, std::initializer_list<std::string_view> caseNames)
{
    const json &object = asObject(value);
    const json *payload = nullptr;
    std::string name;
    std::size_t found = 0;
    for (const auto &item : object.items()) {
        for (const std::string_view caseName : caseNames) {
            if (item.key() == caseName) {
                ++found;
                name = item.key();
                payload = &item.value();
            }
        }
    }
    // Both zero matches and several matches land here. For example, {"a":{},"b":{}} with cases "a"
    // and "b" gives found 2.
    if (found != 1) {
        throw DecodingError::typeMismatch("Invalid number of keys found, expected one.");
    }
    try {
        // The call is made only for its check. Its error gets the case name put at the front of
        // the coding path so the message points at the failing case.
        asObject(*payload);
    } catch (DecodingError &error) {
        error.prependPath(name);
        throw;
    }
    return {name, payload};
}

json taggedCase(std::string_view name)
{
    json object = json::object();
    // The empty object, rather than null, is the form a case without a value takes. This matches
    // what readTaggedCase requires for a payload.
    object[std::string(name)] = json::object();
    return object;
}

json taggedCase(std::string_view name, json value)
{
    json payload = json::object();
    // The single value goes under "_0", the member that decodeCaseValue reads back.
    payload["_0"] = std::move(value);
    json object = json::object();
    object[std::string(name)] = std::move(payload);
    return object;
}

} // namespace gantrix::Json
