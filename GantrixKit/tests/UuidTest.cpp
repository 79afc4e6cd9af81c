// Tests of Uuid: parsing and writing, random version-4 identifiers, ordering, hashing and JSON.
#include "GantrixKit/Uuid.h"

#include <set>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

using gantrix::Uuid;

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase)
{
    struct Case {
        std::string text;
        std::optional<std::string> written;
    };
    const Case cases[] = {
        {"6F1D1A6E-0000-4000-8000-000000000001", "6F1D1A6E-0000-4000-8000-000000000001"},
        {"6f1d1a6e-abcd-4000-8000-00000000000f", "6F1D1A6E-ABCD-4000-8000-00000000000F"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"6F1D1A6E00004000800000000000000100000", std::nullopt},
        {"6F1D1A6E-0000-4000-8000-00000000000", std::nullopt},
        {"6F1D1A6E-0000-4000-8000-0000000000011", std::nullopt},
        {"6F1D1A6E-0000-4000-8000_000000000001", std::nullopt},
        {"6F1D1A6G-0000-4000-8000-000000000001", std::nullopt},
        {"{6F1D1A6E-0000-4000-8000-00000000001}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto uuid = Uuid::parse(c.text);
        ASSERT_EQ(uuid.has_value(), c.written.has_value());
        if (uuid) {
            EXPECT_EQ(uuid->text(), *c.written);
            EXPECT_EQ(Uuid::parse(uuid->text()), uuid);
        }
    }
    EXPECT_TRUE(Uuid().isNil());
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        const Uuid uuid = Uuid::random();
        EXPECT_EQ(uuid.text()[14], '4');
        EXPECT_NE(std::string("89AB").find(uuid.text()[19]), std::string::npos);
        EXPECT_TRUE(seen.insert(uuid).second);
    }
}

TEST(Uuid, OrdersAndHashesLikeItsText)
{
    const Uuid a = *Uuid::parse("0A000000-0000-4000-8000-000000000000");
    const Uuid b = *Uuid::parse("A0000000-0000-4000-8000-000000000000");
    const Uuid c = *Uuid::parse("a0000000-0000-4000-8000-000000000001");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(a.text() < b.text(), a < b);
    const std::unordered_set<Uuid> set = {a, b, c, *Uuid::parse(c.text())};
    EXPECT_EQ(set.size(), 3U);
}

TEST(Uuid, JsonFormIsTheText)
{
    const Uuid uuid = *Uuid::parse("6f1d1a6e-0000-4000-8000-000000000001");
    EXPECT_EQ(uuid.toJson(), nlohmann::json("6F1D1A6E-0000-4000-8000-000000000001"));
    EXPECT_EQ(Uuid::fromJson(nlohmann::json("6f1d1a6e-0000-4000-8000-000000000001")), uuid);
    struct Case {
        nlohmann::json value;
        gantrix::DecodingError::Kind kind;
    };
    const Case cases[] = {
        {nlohmann::json("not a uuid"), gantrix::DecodingError::Kind::dataCorrupted},
        {nlohmann::json(1), gantrix::DecodingError::Kind::typeMismatch},
        {nlohmann::json(), gantrix::DecodingError::Kind::valueNotFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.dump());
        try {
            Uuid::fromJson(c.value);
            ADD_FAILURE() << "read";
        } catch (const gantrix::DecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}
