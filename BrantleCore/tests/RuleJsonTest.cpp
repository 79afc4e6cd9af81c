// Tests of a Rule's JSON form: minimal rules, repairing unreadable members, required ones and round trips.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BrantleCore/Rule.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/Json.h"

namespace
{

using brantle::Destination;
using brantle::HostPattern;
using brantle::Keys;
using brantle::LinkKind;
using brantle::Rule;
using brantle::Source;
using nlohmann::json;

// a rule object with only the two required members, plus `extra`
json minimal(const json &extra = json::object())
{
    // update lets a case replace either required member or add others, so the same helper builds
    // both readable and broken rules.
    json rule = {{"kind", "web"}, {"destination", {{"picker", json::object()}}}};
    rule.update(extra);
    return rule;
}

TEST(RuleJson, ReadsAMinimalRuleAsOnWithoutConditions)
{
    const Rule first = Rule::fromJson(minimal());
    // Both reads have no id to take, and the two ids differ, so fromJson draws a fresh random id
    // whenever one is missing.
    const Rule second = Rule::fromJson(minimal());
    EXPECT_TRUE(first.on);
    EXPECT_EQ(first.kind, LinkKind::web());
    EXPECT_TRUE(first.hasNoCondition());
    EXPECT_EQ(first.rewrite, std::nullopt);
    EXPECT_EQ(first.preset, std::nullopt);
    EXPECT_EQ(first.destination, Destination{Destination::Picker{}});
    EXPECT_FALSE(first.id.isNil());
    EXPECT_NE(first.id, second.id);
}

TEST(RuleJson, RepairsWhatItCannotRead)
{
    struct Case {
        std::string_view what;
        json extra;
        bool on;
        // Cases with nothing further to check keep this check, which always passes, and are judged
        // by on alone.
        std::function<bool(const Rule &)> check = [](const Rule &) {
            return true;
        };
    };
    // A condition that is present but unreadable is cleared and the rule switched off, even when
    // on says true; a missing condition, or an unreadable on, id, rewrite or preset, only falls
    // back to a default and leaves the rule on.
    const Case cases[] = {
        {"on null", {{"on", nullptr}}, true},
        {"on a string", {{"on", "false"}}, true},
        {"on a number", {{"on", 0}}, true},
        {"off", {{"on", false}}, false},
        {"lower-case id",
            {{"id", "6f1d1a6e-0000-4000-8000-000000000001"}},
            true,
            [](const Rule &r) {
                // An id in lower case is accepted, and its text comes back in upper case.
                return r.id.text() == "6F1D1A6E-0000-4000-8000-000000000001";
            }},
        {"bad id",
            {{"id", "6F1D1A6E"}},
            true,
            [](const Rule &r) {
                return !r.id.isNil();
            }},
        {"a host without subdomains",
            {{"hosts", json::parse(R"([{"host":"a.com","subdomains":true},{"host":"b.com"}])")}},
            false,
            [](const Rule &r) {
                // One bad entry empties the whole list, not just that entry; paths and sources
                // below behave the same way.
                return r.hosts.empty();
            }},
        {"hosts missing",
            json::object(),
            true,
            [](const Rule &r) {
                return r.hosts.empty();
            }},
        {"hosts null", {{"hosts", nullptr}}, false},
        {"paths holding a number",
            {{"paths", json::parse(R"(["/a", 1])")}},
            false,
            [](const Rule &r) {
                return r.paths.empty();
            }},
        {"contains null",
            {{"contains", nullptr}},
            false,
            [](const Rule &r) {
                return r.contains.empty();
            }},
        {"keys a string",
            {{"keys", "9"}},
            false,
            [](const Rule &r) {
                return r.keys.isEmpty();
            }},
        {"keys a boolean",
            {{"keys", true}},
            false,
            [](const Rule &r) {
                return r.keys.isEmpty();
            }},
        {"a bad source",
            {{"sources", json::parse(R"([{"share":{}},{"app":{}}])")}},
            false,
            [](const Rule &r) {
                return r.sources.empty();
            }},
        {"file types an object", {{"fileTypes", json::object()}}, false},
        {"rewrite without replace",
            {{"rewrite", {{"find", "a"}}}},
            true,
            [](const Rule &r) {
                return !r.rewrite;
            }},
        {"rewrite null",
            {{"rewrite", nullptr}},
            true,
            [](const Rule &r) {
                return !r.rewrite;
            }},
        {"preset a number",
            {{"preset", 3}},
            true,
            [](const Rule &r) {
                return !r.preset;
            }},
        {"off stays off when a condition is bad", {{"on", false}, {"contains", 1}}, false},
        {"unknown keys ignored", {{"colour", "red"}}, true},
        {"kept as stored",
            {{"hosts", json::parse(R"([{"host":"Example.COM.","subdomains":false}])")},
                {"fileTypes", {" .PDF"}},
                {"contains", " X "}},
            true,
            [](const Rule &r) {
                // Values are kept exactly as stored: reading lowers, trims and strips nothing from
                // hosts, file types or contained text.
                return r.hosts == std::vector{HostPattern::stored("Example.COM.", false)} && r.fileTypes[0] == " .PDF"
                    && r.contains == " X ";
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rule rule = Rule::fromJson(minimal(c.extra));
        EXPECT_EQ(rule.on, c.on);
        EXPECT_TRUE(c.check(rule));
    }
}

TEST(RuleJson, FailsWithoutAKindOrDestination)
{
    // fromJson throws DecodingError when the value is not an object, when kind or destination is
    // missing or unreadable, when a destination names two cases, when a case is not an object, or
    // when an open target lacks its app.
    const json cases[] = {
        json::array(),
        json("rule"),
        json::object({{"kind", "web"}}),
        json::object({{"destination", {{"picker", json::object()}}}}),
        minimal({{"kind", nullptr}}),
        minimal({{"kind", 1}}),
        minimal({{"destination", json::parse(R"({"open":{"_0":{"app":"a"}},"picker":{}})")}}),
        minimal({{"destination", json::parse(R"({"picker":true})")}}),
        minimal({{"destination", json::parse(R"({"open":{"_0":{}}})")}}),
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dump());
        EXPECT_THROW(Rule::fromJson(c), gantrix::DecodingError);
    }
    // A kind written in another case, such as Mail, still reads as mail.
    EXPECT_EQ(Rule::fromJson(minimal({{"kind", "Mail"}})).kind, LinkKind::mail());
}

TEST(RuleJson, WritesEveryFieldAndReadsItBack)
{
    // Every field is set away from its default, so a field that toJson skipped or fromJson misread
    // would break the equality below.
    Rule full;
    full.on = false;
    full.kind = LinkKind::file();
    full.hosts = {HostPattern("a.com", true)};
    full.paths = {"/x"};
    full.contains = "zoom";
    full.sources = {Source{Source::App{"com.x"}}, Source{Source::Share{}}};
    full.keys = Keys::shift | Keys::command;
    full.fileTypes = {"pdf"};
    full.rewrite = brantle::Rewrite{"^http:", "https:"};
    full.destination = Destination{Destination::Open{brantle::Target{"com.y", "p", true, true}}};
    full.preset = "zoom";

    Rule bare;
    // The bare rule keeps every default but its destination, showing which members are written
    // even when empty.
    bare.destination = Destination{Destination::Nowhere{}};

    for (const Rule &rule : {full, bare}) {
        SCOPED_TRACE(rule.toJson().dump());
        EXPECT_EQ(Rule::fromJson(rule.toJson()), rule);
        // The rule also survives the store's text form, so writing the JSON out and parsing it
        // again keeps it equal.
        EXPECT_EQ(Rule::fromJson(gantrix::Json::parseJson(gantrix::Json::writeStoreJson(rule.toJson()))), rule);
    }

    const json written = bare.toJson();
    // Empty conditions are still written, keys as the number 0, while rewrite and preset are left
    // out when absent.
    EXPECT_EQ(written,
        json::parse(R"({"id":")" + bare.id.text() + R"(","on":true,"kind":"web","hosts":[],"paths":[],"contains":"",
            "sources":[],"keys":0,"fileTypes":[],"destination":{"nowhere":{}}})"));
    EXPECT_EQ(full.toJson()["rewrite"], json::parse(R"({"find":"^http:","replace":"https:"})"));
    EXPECT_EQ(full.toJson()["preset"], "zoom");
}

} // namespace
