// Tests of Json: the store writer, strict readers, missing and null members, paths, tagged unions.
#include "GantrixKit/Json.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using gantrix::DecodingError;
using gantrix::EncodingError;
using nlohmann::json;
namespace Json = gantrix::Json;

namespace
{

// runs `read` and gives the DecodingError it throws
template<class Read>
std::optional<DecodingError> failure(Read &&read)
{
    // A read that returns normally yields nullopt. Only DecodingError is caught, so any other
    // exception leaves the test and fails it instead of being counted as a decoding failure.
    try {
        read();
    } catch (const DecodingError &error) {
        // Returning by value copies the caught error, so its kind, path and messages can still be
        // checked after the catch block has ended.
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(Json, StoreWriterIsCompactSortedAndEscapesSlashes)
{
    struct Case {
        json value;
        std::string expected;
    };
    // The first case shows three rules at once: keys b, a, c come out as a, b, c; the slash in x/y
    // becomes \/; and 40.0 is written as 40 with no fraction. The signed minimum is built as
    // -9223372036854775807 - 1 because 9223372036854775808 does not fit a long long literal.
    const Case cases[] = {
        {json::parse(R"({"b":1,"a":"x/y","c":[true,null,1.5,40.0,-3]})"),
            R"({"a":"x\/y","b":1,"c":[true,null,1.5,40,-3]})"},
        // keys by bytes: upper case before lower case, non-ASCII last
        {json::parse(R"({"a":0,"\u00e9":1,"Z":2,"B":3,"aa":4})"), "{\"B\":3,\"Z\":2,\"a\":0,\"aa\":4,\"\xC3\xA9\":1}"},
        {json("q\"\\\b\f\n\r\t\x01\x1f \xE2\x8C\x98"), "\"q\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f \xE2\x8C\x98\""},
        {json::parse(R"({"nested":{"z":[],"a":{}}})"), R"({"nested":{"a":{},"z":[]}})"},
        {json(18446744073709551615ULL), "18446744073709551615"},
        {json(-9223372036854775807LL - 1), "-9223372036854775808"},
        {json(0.1), "0.1"},
        {json(1e300), "1e+300"},
    };
    for (const auto &c : cases) {
        // The expected text labels each failure, so the failing case can be found in the gtest
        // output.
        SCOPED_TRACE(c.expected);
        // nlohmann::json compares numbers across integer and float types by value, so 40 read back
        // still equals the 40.0 that went in.
        EXPECT_EQ(Json::writeStoreJson(c.value), c.expected);
        // what the store writes reads back as the same value
        EXPECT_EQ(Json::parseJson(Json::writeStoreJson(c.value)), c.value);
    }
}

TEST(Json, StoreWriterRefusesWhatJsonCannotHold)
{
    // Each value must make writeStoreJson throw EncodingError. The string value, the key and the
    // array element carry byte sequences the writer refuses. NaN and infinity are numbers JSON
    // text cannot express. A binary value has no JSON form.
    const json cases[] = {
        json("bad \xFF byte"),
        json::object({{"key \xC3", 1}}),
        json::array({json("\xED\xA0\x80")}),
        json(std::nan("")),
        json(INFINITY),
        json::binary({1, 2}),
    };
    for (const auto &value : cases) {
        // type_name tells the cases apart only by JSON type, so the two numeric cases both show as
        // "number" in the trace.
        SCOPED_TRACE(value.type_name());
        EXPECT_THROW(Json::writeStoreJson(value), EncodingError);
    }
}

TEST(Json, ParseReportsCorruptData)
{
    // Every text here gives the same kind and the same fixed message. These include empty input,
    // unclosed or dangling structure, a cut-off literal, content after a complete value, and a
    // string holding a refused byte. The error does not say which of these it met.
    for (const std::string text : {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":1} x", "\"\xFF\""}) {
        SCOPED_TRACE(text);
        const auto error = failure([&] {
            Json::parseJson(text);
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_STREQ(error->what(), "The given data was not valid JSON.");
    }
    // The bytes before the opening brace are accepted rather than reported as corrupt. The escaped
    // slash the store writer produces reads back as a plain slash.
    EXPECT_EQ(Json::parseJson("\xEF\xBB\xBF{\"a\":\"x\\/y\"}")["a"], "x/y");
}

TEST(Json, NestingIsMeasuredBeforeParsing)
{
    // nested(3) gives "[[[]]]", whose nesting depth is 3.
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    struct Case {
        std::string text;
        std::size_t limit;
        bool deeper;
    };
    // nestsDeeperThan is true only when the depth passes the limit. "[]" has depth 1, so it is
    // deeper than 0 but not deeper than 1. The object case nests object, array, object, array:
    // depth 4, deeper than 3 but not 4. Brackets inside strings do not count. An escaped quote
    // does not close a string, while an escaped backslash leaves the next quote free to close it.
    // So the last string case reaches depth 3 with [[]] and depth 2 with [].
    const Case cases[] = {
        {"", 0, false},
        {"1", 0, false},
        {"[]", 0, true},
        {"[]", 1, false},
        {R"({"a":[{"b":[]}]})", 3, true},
        {R"({"a":[{"b":[]}]})", 4, false},
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[", "\\", [[]]])", 2, true},
        {R"(["\"[[[", "\\", []])", 2, false},
        {"]]]][[", 2, false},
        {nested(Json::maxNestingDepth), Json::maxNestingDepth, false},
        {nested(Json::maxNestingDepth + 1), Json::maxNestingDepth, true},
    };
    // A case passes only when nestsDeeperThan gives back exactly the expected flag.
    for (const auto &c : cases) {
        // The text is cut to 40 characters because the maximum-depth cases would flood the trace.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(Json::nestsDeeperThan(c.text, c.limit), c.deeper);
    }
    // Text exactly at the maximum depth still parses. The outer array holds its one inner array.
    EXPECT_EQ(Json::parseJson(nested(Json::maxNestingDepth)).size(), 1U);
    // as deep as an 8 MB file can nest: refused as data that is no JSON, without building the values
    const auto error = failure([&] {
        // 4 << 20 is 4,194,304 brackets each way, about 8 MiB in all. The depth check turns it
        // away as dataCorrupted, the same kind as malformed text.
        Json::parseJson("{\"rules\":" + std::string(4 << 20, '[') + std::string(4 << 20, ']') + "}");
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DecodingError::Kind::dataCorrupted);
}

TEST(Json, ScalarReadersAreStrictAboutTypes)
{
    using Kind = DecodingError::Kind;
    struct Case {
        std::string name;
        std::function<void()> read;
        std::optional<Kind> kind;
    };
    // A case with an empty kind must return normally and checks its result inside the lambda. A
    // case with a kind must throw exactly that kind.
    const Case cases[] = {
        {"bool from true",
            [] {
                EXPECT_TRUE(Json::asBool(json(true)));
            },
            std::nullopt},
        {"bool from 1",
            [] {
                Json::asBool(json(1));
            },
            Kind::typeMismatch},
        {"bool from null",
            [] {
                Json::asBool(json());
            },
            Kind::valueNotFound},
        {"int from 40.0",
            [] {
                EXPECT_EQ(Json::asInt<int>(json(40.0)), 40);
            },
            std::nullopt},
        {"int from -0.0",
            [] {
                EXPECT_EQ(Json::asInt<int>(json(-0.0)), 0);
            },
            std::nullopt},
        {"int from 40.5",
            [] {
                Json::asInt<int>(json(40.5));
            },
            Kind::dataCorrupted},
        {"int from true",
            [] {
                Json::asInt<int>(json(false));
            },
            Kind::typeMismatch},
        {"int from string",
            [] {
                Json::asInt<int>(json("4"));
            },
            Kind::typeMismatch},
        {"uint16 max",
            [] {
                EXPECT_EQ(Json::asInt<std::uint16_t>(json(65535)), 65535);
            },
            std::nullopt},
        {"uint16 over",
            [] {
                Json::asInt<std::uint16_t>(json(65536));
            },
            Kind::dataCorrupted},
        {"uint16 negative",
            [] {
                Json::asInt<std::uint16_t>(json(-1));
            },
            Kind::dataCorrupted},
        {"uint16 float over",
            [] {
                Json::asInt<std::uint16_t>(json(65536.0));
            },
            Kind::dataCorrupted},
        {"int64 max",
            [] {
                EXPECT_EQ(Json::asInt<std::int64_t>(json(9223372036854775807LL)), 9223372036854775807LL);
            },
            std::nullopt},
        {"int64 from huge float",
            [] {
                Json::asInt<std::int64_t>(json(9.3e18));
            },
            Kind::dataCorrupted},
        {"int64 from 2^63 float",
            [] {
                Json::asInt<std::int64_t>(json(9223372036854775808.0));
            },
            Kind::dataCorrupted},
        {"uint64 past int64",
            [] {
                Json::asInt<std::uint64_t>(json(18446744073709551615ULL));
            },
            Kind::dataCorrupted},
        {"int32 under",
            [] {
                Json::asInt<std::int32_t>(json(-2147483649LL));
            },
            Kind::dataCorrupted},
        {"double from int",
            [] {
                EXPECT_EQ(Json::asDouble(json(3)), 3.0);
            },
            std::nullopt},
        {"double from bool",
            [] {
                Json::asDouble(json(true));
            },
            Kind::typeMismatch},
        {"string from number",
            [] {
                Json::asString(json(1));
            },
            Kind::typeMismatch},
        {"object from array",
            [] {
                Json::asObject(json::array());
            },
            Kind::typeMismatch},
        {"array from null",
            [] {
                Json::asArray(json());
            },
            Kind::valueNotFound},
        {"date",
            [] {
                EXPECT_EQ(Json::fromDate(Json::asDate(json("2024-05-01T09:30:00Z"))), "2024-05-01T09:30:00Z");
            },
            {}},
        {"date with fraction",
            [] {
                Json::asDate(json("2024-05-01T09:30:00.5Z"));
            },
            Kind::dataCorrupted},
        {"date from number",
            [] {
                Json::asDate(json(0));
            },
            Kind::typeMismatch},
        {"data",
            [] {
                EXPECT_EQ(Json::asData(json("AAEC")), (gantrix::Bytes{0, 1, 2}));
            },
            std::nullopt},
        {"data with blank",
            [] {
                Json::asData(json("AA EC"));
            },
            Kind::dataCorrupted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = failure(c.read);
        // A case that throws when it should not, or fails to throw, is reported with its
        // fullDescription. ASSERT then ends the whole test at that case.
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << (error ? error->fullDescription() : "");
        if (error) {
            EXPECT_EQ(error->kind(), *c.kind);
        }
    }
    // fromData is the inverse of asData for the case above.
    EXPECT_EQ(Json::fromData({0, 1, 2}), "AAEC");
}

TEST(Json, MemberReadersTellMissingNullAndWrongApart)
{
    // The four members cover a present string, a null, an int and a false bool, so missing, null
    // and wrong-typed reads can be set against each other.
    const json object = json::parse(R"({"name":"x","none":null,"count":2,"flag":false})");
    EXPECT_EQ(Json::stringAt(object, "name"), "x");
    EXPECT_EQ(Json::intAt<int>(object, "count"), 2);
    EXPECT_FALSE(Json::boolAt(object, "flag"));
    // The optional readers give nullopt for both a null member and an absent one. hasValue and
    // find are what tell the two apart: find gives a pointer to a null member but nullptr for an
    // absent key.
    EXPECT_EQ(Json::optionalStringAt(object, "none"), std::nullopt);
    EXPECT_EQ(Json::optionalStringAt(object, "missing"), std::nullopt);
    EXPECT_EQ(Json::optionalBoolAt(object, "flag"), false);
    EXPECT_TRUE(Json::hasValue(object, "name"));
    EXPECT_FALSE(Json::hasValue(object, "none"));
    EXPECT_NE(Json::find(object, "none"), nullptr);
    EXPECT_EQ(Json::find(object, "missing"), nullptr);

    const auto missing = failure([&] {
        Json::stringAt(object, "missing");
    });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), DecodingError::Kind::keyNotFound);
    // An absent key is keyNotFound and names the key in its message. A null value under the key is
    // valueNotFound, with the key as its coding path.
    EXPECT_STREQ(missing->what(), "No value associated with key \"missing\".");

    const auto null = failure([&] {
        Json::stringAt(object, "none");
    });
    ASSERT_TRUE(null);
    EXPECT_EQ(null->kind(), DecodingError::Kind::valueNotFound);
    EXPECT_EQ(null->codingPath(), std::vector<std::string>{"none"});

    const auto wrong = failure([&] {
        // An optional reader still throws when the member exists with the wrong type. Only absence
        // and null count as "no value".
        Json::optionalStringAt(object, "count");
    });
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->kind(), DecodingError::Kind::typeMismatch);
    EXPECT_STREQ(wrong->what(), "Expected to decode String but found a number instead.");

    EXPECT_TRUE(failure([] {
        // Reading a member from an array fails. Only the presence of an error is checked here.
        Json::stringAt(json::array(), "x");
    }));
}

TEST(Json, NestedReadersNameThePathOfTheFailure)
{
    // The second rule holds "on" as a string, so the failure is in the rule at index 1.
    const json value = json::parse(R"({"rules":[{"on":true},{"on":"yes"}],"map":{"a":1,"b":"2"}})");
    const auto readRules = [&] {
        return Json::decode(value, "rules", [](const json &rules) {
            return Json::decodeArray(rules, [](const json &rule) {
                return Json::boolAt(rule, "on");
            });
        });
    };
    const auto error = failure(readRules);
    ASSERT_TRUE(error);
    // Path elements are keys and "Index n" for array positions. fullDescription prefixes the kind
    // and joins the path with dots.
    EXPECT_EQ(error->codingPath(), (std::vector<std::string>{"rules", "Index 1", "on"}));
    EXPECT_EQ(error->fullDescription(),
        "typeMismatch at rules.Index 1.on: Expected to decode Bool but found a string instead.");
    // what was asked for and found, in JSON's words, for whoever tells a person
    EXPECT_EQ(error->expectedType(), "boolean");
    // description uses type names such as Bool and String, while expectedType and foundType use
    // JSON's own names: boolean, string, object, null.
    EXPECT_EQ(error->foundType(), "string");
    const auto missing = failure([&] {
        return Json::boolAt(value["rules"][0], "off");
    });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->missingKey(), "off");
    const auto empty = failure([] {
        return Json::asObject(json());
    });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind(), DecodingError::Kind::valueNotFound);
    EXPECT_EQ(empty->expectedType(), "object");
    EXPECT_EQ(empty->foundType(), "null");

    // attempt turns any decoding failure into nullopt and passes a successful value through.
    EXPECT_EQ(Json::attempt(readRules), std::nullopt);
    EXPECT_EQ(Json::attempt([&] {
        return Json::intAt<int>(value["map"], "a");
    }),
        1);

    const auto mapError = failure([&] {
        Json::decodeMap(value["map"], [](const json &v) {
            return Json::asInt<int>(v);
        });
    });
    ASSERT_TRUE(mapError);
    // A map value's failure carries just its key as the path, with no index element.
    EXPECT_EQ(mapError->codingPath(), std::vector<std::string>{"b"});
    const json good = json::parse(R"({"b":2,"a":1})");
    EXPECT_EQ(Json::decodeMap(good,
                  [](const json &v) {
                      return Json::asInt<int>(v);
                  }),
        (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    // An absent key gives nullopt instead of calling the reader.
    EXPECT_EQ(Json::decodeIfPresent(good,
                  "c",
                  [](const json &v) {
                      return Json::asInt<int>(v);
                  }),
        std::nullopt);
}

TEST(Json, TaggedUnionsNeedExactlyOneCase)
{
    const std::initializer_list<std::string_view> names = {"app", "handoff", "share", "picker"};
    struct Case {
        std::string text;
        std::optional<std::string> name;
        std::string error;
    };
    // Keys outside the list are ignored when counting, so "extra" beside "app" is fine. Two listed
    // keys, no listed key and an empty object all fail with the same count message. A non-object,
    // either at the top or as the case's value, fails with the found type.
    const Case cases[] = {
        {R"({"share":{}})", "share", ""},
        {R"({"app":{"_0":"com.x"},"extra":1})", "app", ""},
        {R"({"share":{},"handoff":{}})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({"x":{}})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({"picker":true})", std::nullopt, "Expected to decode Dictionary<String, Any> but found a boolean instead."},
        {R"(["share"])", std::nullopt, "Expected to decode Dictionary<String, Any> but found an array instead."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const json value = json::parse(c.text);
        if (c.name) {
            EXPECT_EQ(Json::readTaggedCase(value, names).name, *c.name);
            continue;
        }
        const auto error = failure([&] {
            Json::readTaggedCase(value, names);
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DecodingError::Kind::typeMismatch);
        EXPECT_EQ(error->description(), c.error);
    }

    const json app = json::parse(R"({"app":{"_0":"com.x"}})");
    // A case's payload sits under "_0". decodeCaseValue reads that member, and when it is absent
    // it reports keyNotFound at the case name.
    EXPECT_EQ(Json::decodeCaseValue(Json::readTaggedCase(app, names), Json::asString), "com.x");
    const json empty = json::parse(R"({"app":{}})");
    const auto error = failure([&] {
        Json::decodeCaseValue(Json::readTaggedCase(empty, names), Json::asString);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(error->codingPath(), std::vector<std::string>{"app"});

    // A case with no payload is written as an empty object. A payload is wrapped under "_0", and
    // slashes in it are escaped as store output always is.
    EXPECT_EQ(Json::writeStoreJson(Json::taggedCase("picker")), R"({"picker":{}})");
    EXPECT_EQ(Json::writeStoreJson(Json::taggedCase("open", json{{"app", "x"}})), R"({"open":{"_0":{"app":"x"}}})");
    EXPECT_EQ(Json::writeStoreJson(Json::taggedCase("script", "/a/b")), R"({"script":{"_0":"\/a\/b"}})");
}
