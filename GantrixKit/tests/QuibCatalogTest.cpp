// Tests of QuibCatalog: decoding rows, bad documents, the built-in copy and HTTPS-only fetches.
#include "GantrixKit/QuibCatalog.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/tests/KitTemporaryHome.h"
#include "GantrixKit/tests/StoreTestFiles.h"

namespace fs = std::filesystem;
namespace Catalog = gantrix::QuibCatalog;
using gantrix::Url;
using namespace std::chrono_literals;

namespace
{

// The identifier of the app asking for the catalog; the tests expect rows with this id to be left
// out of every decoded list.
constexpr std::string_view self = "com.example.Self";

// Builds one catalog row as JSON text with the four keys decode reads. Line defaults to a
// non-empty text, so only cases that pass "" exercise an empty line.
std::string row(std::string_view id, std::string_view name, std::string_view url, std::string_view line = "A line.")
{
    return nlohmann::json{{"id", id}, {"name", name}, {"line", line}, {"url", url}}.dump();
}

// Joins row texts with commas inside {"apps":[...]} without parsing them. This lets a case slip in
// a row that is not an object, such as "[]", and see the whole document rejected.
std::string document(const std::vector<std::string> &rows)
{
    std::string text = R"({"apps":[)";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0 ? "" : ",") + rows[i];
    }
    return text + "]}";
}

// Reduces apps to their names in order, the form most expectations compare.
std::vector<std::string> names(const std::vector<Catalog::App> &apps)
{
    std::vector<std::string> list;
    for (const Catalog::App &app : apps) {
        list.push_back(app.name);
    }
    return list;
}

// Fixture over a temporary home. "bundle" holds a built-in catalog with the single row "Built In",
// while "empty-bundle" exists but has no quib-apps.json, for the missing-resource cases.
class QuibCatalogLoad : public gantrix::testing::KitTemporaryHome
{
protected:
    void SetUp() override
    {
        gantrix::testing::KitTemporaryHome::SetUp();
        fs::create_directories(root / "empty-bundle");
        gantrix::testing::writeText(root / "bundle" / "quib-apps.json",
            document({row("com.example.Built", "Built In", "https://built.example.com/")}));
    }

    /// The rows `load` hands over, fetched through `fetch` (counted, and on which thread it ran).
    std::vector<std::string>
    load(std::optional<std::string> from, std::optional<Catalog::Response> answer, const fs::path &bundle)
    {
        // The promise sits behind a shared_ptr because the completion lambda is moved into load
        // and may run on another thread after this frame; the future stays here to be waited on.
        auto promise = std::make_shared<std::promise<std::vector<Catalog::App>>>();
        std::future<std::vector<Catalog::App>> rows = promise->get_future();
        // The fetch stub ignores the URL, counts each call and records its thread, then returns
        // the canned answer. A std::nullopt answer stands for no answer at all.
        Catalog::Sources sources{[this, answer](const Url &) {
                                     ++fetches;
                                     fetchThread = std::this_thread::get_id();
                                     return answer;
                                 },
            gantrix::Bundle(bundle)};
        // No address means load gets no URL, which the last case of
        // BuiltInCopyStandsInForEveryFailure shows skips the fetch entirely.
        std::optional<Url> url = from ? Url::parse(*from) : std::nullopt;
        Catalog::load(
            url,
            std::string(self),
            [promise](std::vector<Catalog::App> apps) {
                promise->set_value(std::move(apps));
            },
            std::move(sources));
        // A stuck load fails after twenty seconds instead of hanging the run. The empty list
        // returned then is flagged by ADD_FAILURE, so it cannot pass silently for a case that
        // expects no rows.
        if (rows.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no rows came";
            return {};
        }
        return names(rows.get());
    }

    // Atomic because it is bumped on whatever thread runs the fetch and read on the test thread;
    // it is reset before the case that expects no fetch.
    std::atomic<int> fetches{0};
    std::thread::id fetchThread;
};

} // namespace

// Unshowable rows are dropped one by one: this app's own id, an empty name, plain http, a URL
// without scheme, a space in the host and an upper-case HTTPS scheme. An empty line is kept, and a
// repeated id keeps both rows in document order.
TEST(QuibCatalog, DecodeKeepsShowableRowsInOrder)
{
    const std::vector<Catalog::App> apps = Catalog::decode(document({row("a", "Alpha", "https://a.example.com/"),
                                                               row(self, "Self", "https://self.example.com/"),
                                                               row("b", "", "https://b.example.com/"),
                                                               row("c", "Plain", "http://c.example.com/"),
                                                               row("d", "Bare", "d.example.com/page"),
                                                               row("e", "Broken", "https://e example.com/"),
                                                               row("f", "Shouting", "HTTPS://f.example.com/"),
                                                               row("g", "Quiet", "https://g.example.com/", ""),
                                                               row("a", "Alpha Again", "https://a2.example.com/")}),
        self);
    EXPECT_EQ(names(apps), (std::vector<std::string>{"Alpha", "Quiet", "Alpha Again"}));
    ASSERT_EQ(apps.size(), 3U);
    // App is built from id, name, line and url in that order.
    EXPECT_EQ(apps[1], (Catalog::App{"g", "Quiet", "", *Url::parse("https://g.example.com/")}));
    // toJson followed by fromJson must give back the decoded app unchanged.
    EXPECT_EQ(Catalog::App::fromJson(apps[0].toJson()), apps[0]);

    // keys the catalog does not know are ignored, at the top and in rows
    EXPECT_EQ(names(Catalog::decode(
                  R"({"v":2,"apps":[{"id":"a","name":"A","line":"","url":"https://a.example.com/","x":1}]})",
                  self)),
        std::vector<std::string>{"A"});
}

// Unlike the unshowable rows above, some faults make decode throw DecodingError for the whole
// document instead of skipping the row. These are a document of the wrong shape, or a row with a
// missing key, a null or a wrong type; the last case puts a good row before an array.
TEST(QuibCatalog, OneBadRowSpoilsTheDocument)
{
    const std::string cases[] = {
        "",
        "[]",
        R"({})",
        R"({"apps":{}})",
        R"({"apps":[{"id":"a","name":"A","url":"https://a.example.com/"}]})",
        R"({"apps":[{"id":"a","name":"A","line":null,"url":"https://a.example.com/"}]})",
        R"({"apps":[{"id":"a","name":7,"line":"","url":"https://a.example.com/"}]})",
        document({row("a", "A", "https://a.example.com/"), "[]"}),
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(static_cast<void>(Catalog::decode(bytes, self)), gantrix::DecodingError);
    }
}

// Any status but 200, a body that is not JSON, or a row missing its line falls back to the
// built-in "Built In" row. A valid 200 whose only row is this app yields an empty list without
// that fallback.
TEST_F(QuibCatalogLoad, BuiltInCopyStandsInForEveryFailure)
{
    const std::string remote = document({row("com.example.Remote", "Remote", "https://remote.example.com/")});
    const std::vector<std::string> builtIn{"Built In"};
    struct Case {
        const char *name;
        std::optional<Catalog::Response> answer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"200 with a catalog", Catalog::Response{200, remote}, {"Remote"}},
        {"200 listing only this app",
            Catalog::Response{200, document({row(self, "Self", "https://s.example.com/")})},
            {}},
        {"no answer", std::nullopt, builtIn},
        {"404", Catalog::Response{404, remote}, builtIn},
        {"500", Catalog::Response{500, remote}, builtIn},
        {"204", Catalog::Response{204, remote}, builtIn},
        {"304", Catalog::Response{304, remote}, builtIn},
        {"200 that is no JSON", Catalog::Response{200, "<html>"}, builtIn},
        {"200 with a row without line",
            Catalog::Response{200, R"({"apps":[{"id":"x","name":"X","url":"https://x.example.com/"}]})"},
            builtIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so fetches and fetchThread accumulate across them until the
        // reset below.
        EXPECT_EQ(load("https://catalog.example.com/apps.json", c.answer, root / "bundle"), c.expected);
    }
    // the network is waited for off the caller's thread
    EXPECT_NE(fetchThread, std::this_thread::get_id());

    // Reset so the next call can show that a missing URL skips the fetch and goes straight to the
    // built-in copy.
    fetches = 0;
    EXPECT_EQ(load(std::nullopt, Catalog::Response{200, remote}, root / "bundle"), builtIn);
    EXPECT_EQ(fetches, 0);
}

// Without a readable built-in copy, load still delivers an empty list. Meanwhile bundled reports
// the cause: MissingResource when the file is absent, DecodingError when it holds broken JSON such
// as a lone "{".
TEST_F(QuibCatalogLoad, MissingOrBrokenBuiltInCopyGivesNothing)
{
    EXPECT_EQ(load(std::nullopt, std::nullopt, root / "empty-bundle"), std::vector<std::string>{});
    // The failed fetch (500) falls back to the absent built-in copy and so ends empty too.
    EXPECT_EQ(load("https://catalog.example.com/", Catalog::Response{500, ""}, root / "empty-bundle"),
        std::vector<std::string>{});
    EXPECT_THROW(static_cast<void>(Catalog::bundled(self, gantrix::Bundle(root / "empty-bundle"))),
        Catalog::MissingResource);

    gantrix::testing::writeText(root / "broken" / "quib-apps.json", "{");
    EXPECT_EQ(load(std::nullopt, std::nullopt, root / "broken"), std::vector<std::string>{});
    EXPECT_THROW(static_cast<void>(Catalog::bundled(self, gantrix::Bundle(root / "broken"))), gantrix::DecodingError);
}

TEST(QuibCatalog, ShippedCopyDecodes)
{
    // Without a bundle argument, bundled reads the copy shipped with the kit, which decodes to an
    // empty list for either identifier.
    EXPECT_EQ(Catalog::bundled("com.gantrix.Brantle"), std::vector<Catalog::App>{});
    // no other app of the suite has a real page yet, so the shipped copy lists none
    EXPECT_EQ(Catalog::bundled(self), std::vector<Catalog::App>{});
}

TEST(QuibCatalog, LiveFetchSpeaksOnlyHttps)
{
    // refused before any connection is tried
    for (const char *address : {"http://127.0.0.1:9/apps.json", "file:///etc/passwd", "ftp://127.0.0.1/apps.json"}) {
        SCOPED_TRACE(address);
        // fetchOverHttps returns std::nullopt for http, file and ftp addresses, the same "no
        // answer" from which load falls back.
        EXPECT_EQ(Catalog::fetchOverHttps(*Url::parse(address)), std::nullopt);
    }
}
