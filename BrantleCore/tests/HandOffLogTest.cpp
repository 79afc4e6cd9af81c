// Tests of HandOffLog: what it records, the bounce window, newest-first matching and its size.
#include "BrantleCore/HandOffLog.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "BrantleCore/Decision.h"

using namespace brantle;
using namespace std::chrono_literals;

namespace
{

// HandOffLog records each decision that opened a link in an application. bouncedFrom names that
// application when the same link text comes back soon: the newest entry with that exact text dated
// no more than ten seconds before the asked time and not after it. Recording keeps at most
// capacity entries, twenty here, and drops entries more than ten seconds older than the new one.
// start is a fixed date fifty years after gantrix::Date's default.
const gantrix::Date start = gantrix::Date{} + std::chrono::hours(24 * 365 * 50);

gantrix::Url url(const std::string &text)
{
    return *gantrix::Url::parse(text);
}

Decision openDecision(const std::string &link, const std::string &app)
{
    return Decision{url(link), Destination{Destination::Open{Target{app, "Work", true, true}}}, Why{Why::Fallback{}}};
}

} // namespace

TEST(HandOffLog, RecordsOnlyOpenDestinations)
{
    const std::vector<Destination> others{
        Destination{Destination::Picker{}},
        Destination{Destination::Script{"/usr/local/bin/open-it"}},
        Destination{Destination::Nowhere{}},
    };
    HandOffLog log;
    for (const Destination &destination : others) {
        SCOPED_TRACE(std::string(destination.name()));
        log.record(Decision{url("https://example.com/"), destination, Why{Why::Fallback{}}}, start);
        // Picker, script and nowhere decisions are never recorded, so no entry appears and no
        // bounce is found.
        EXPECT_TRUE(log.entries().empty());
        EXPECT_EQ(log.bouncedFrom("https://example.com/", start), std::nullopt);
    }

    log.record(openDecision("https://example.com/a?b=1", "org.mozilla.firefox"), start);
    const std::vector<HandOffLog::Entry> expected{{"https://example.com/a?b=1", "org.mozilla.firefox", start}};
    EXPECT_EQ(log.entries(), expected);
}

TEST(HandOffLog, BouncesOnlyWithinTheWindowBothEndsIncluded)
{
    struct Case {
        const char *label;
        gantrix::Date::duration age;
        bool bounced;
    };
    // Age is the asked time minus the record time: 0 to 10 s inclusive counts and 10.001 s does
    // not. A negative age, an entry dated after the question, never counts.
    const Case cases[] = {
        {"at once", 0s, true},
        {"five seconds", 5s, true},
        {"exactly ten seconds", 10s, true},
        {"just past ten seconds", 10001ms, false},
        {"dated in the future", -1s, false},
    };
    HandOffLog log;
    log.record(openDecision("https://example.com/", "com.google.Chrome"), start);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto app = log.bouncedFrom("https://example.com/", start + c.age);
        EXPECT_EQ(app, c.bounced ? std::optional<std::string>("com.google.Chrome") : std::nullopt);
    }
}

TEST(HandOffLog, MatchesTheExactLinkNewestFirst)
{
    HandOffLog log;
    log.record(openDecision("https://example.com/page", "com.google.Chrome"), start);
    log.record(openDecision("https://example.com/page", "org.mozilla.firefox"), start + 1s);

    EXPECT_EQ(log.bouncedFrom("https://example.com/page", start + 2s), "org.mozilla.firefox");
    // Matching is exact text: a change of case or a trailing slash finds nothing.
    EXPECT_EQ(log.bouncedFrom("https://example.com/Page", start + 2s), std::nullopt);
    EXPECT_EQ(log.bouncedFrom("https://example.com/page/", start + 2s), std::nullopt);
    // the newer entry lies in the future here, so the older one answers
    EXPECT_EQ(log.bouncedFrom("https://example.com/page", start + 500ms), "com.google.Chrome");
}

TEST(HandOffLog, KeepsTheNewestTwentyWithinTheWindow)
{
    HandOffLog log;
    // Traced: 25 entries 100 ms apart span 0 to 2.4 s, and capacity drops the oldest five, links 0
    // to 4. So at start + 3 s link 4 finds nothing although its age lies within the window, while
    // link 5, 2.5 s old, is found.
    for (int i = 0; i < 25; ++i) {
        log.record(openDecision("https://example.com/" + std::to_string(i), "app." + std::to_string(i)),
            start + std::chrono::milliseconds(100 * i));
    }
    ASSERT_EQ(log.entries().size(), HandOffLog::capacity);
    EXPECT_EQ(log.entries().front().link, "https://example.com/5");
    EXPECT_EQ(log.entries().back().link, "https://example.com/24");
    const gantrix::Date now = start + 3s;
    EXPECT_EQ(log.bouncedFrom("https://example.com/4", now), std::nullopt);
    EXPECT_EQ(log.bouncedFrom("https://example.com/5", now), "app.5");
}

TEST(HandOffLog, DropsOldEntriesButKeepsFutureOnesWhenRecording)
{
    HandOffLog log;
    log.record(openDecision("https://old.example/", "app.old"), start);
    log.record(openDecision("https://future.example/", "app.future"), start + 30s);
    log.record(openDecision("https://edge.example/", "app.edge"), start + 20s);
    // Traced: recording at +20 s drops the entry from +0, being 20 s older, while the +30 s entry
    // is newer and stays. Recording at +30 s keeps the +20 s entry, exactly 10 s older. Entries
    // keep record order, not date order.
    log.record(openDecision("https://new.example/", "app.new"), start + 30s);

    std::vector<std::string> links;
    for (const auto &entry : log.entries()) {
        links.push_back(entry.link);
    }
    const std::vector<std::string> expected{"https://future.example/", "https://edge.example/", "https://new.example/"};
    EXPECT_EQ(links, expected);
}
