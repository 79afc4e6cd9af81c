// Tests of LinkHistory: fresh entries, the newest twenty, switching history off and remembered rules.
#include "BrantleCore/LinkHistory.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

using namespace brantle;

namespace
{

// Entry n has a date n seconds after the default date and the link example.com/n. That link always
// parses, so the dereference has a value.
LinkHistory::Entry entry(int n)
{
    const std::string link = "https://example.com/" + std::to_string(n);
    return LinkHistory::Entry(gantrix::Date{} + std::chrono::seconds(n),
        link,
        Source{Source::Unknown{}},
        Decision{*gantrix::Url::parse(link), Destination{Destination::Picker{}}, Why{Why::Fallback{}}});
}

std::vector<std::string> links(const LinkHistory &history)
{
    std::vector<std::string> texts;
    for (const auto &e : history.entries) {
        texts.push_back(e.link);
    }
    return texts;
}

} // namespace

// Two entries built from identical input differ only in id, yet they compare unequal, so equality
// includes the id.
TEST(LinkHistoryEntry, GetsAFreshIdentifierAndNoRememberedRule)
{
    const LinkHistory::Entry first = entry(1);
    const LinkHistory::Entry second = entry(1);
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.id.isNil());
    EXPECT_EQ(first.rememberedRule, std::nullopt);
    EXPECT_NE(first, second);
}

// add puts each entry at the front and drops the oldest beyond limit. After adding 1 to 21, the
// entries run from 21 down to 2, twenty in all.
TEST(LinkHistory, KeepsTheNewestTwentyNewestFirst)
{
    LinkHistory history;
    for (int n = 1; n <= 21; ++n) {
        history.add(entry(n), true);
    }
    ASSERT_EQ(history.entries.size(), LinkHistory::limit);
    EXPECT_EQ(history.entries.front().link, "https://example.com/21");
    EXPECT_EQ(history.entries.back().link, "https://example.com/2");
}

// add with false empties the whole history and does not store that entry. The next add with true
// starts a new history.
TEST(LinkHistory, KeepOffEmptiesAndDropsTheEntry)
{
    LinkHistory history;
    history.add(entry(1), true);
    history.add(entry(2), true);
    history.add(entry(3), false);
    EXPECT_TRUE(history.entries.empty());
    history.add(entry(4), true);
    EXPECT_EQ(links(history), std::vector<std::string>{"https://example.com/4"});
    history.clear();
    EXPECT_TRUE(history.entries.empty());
}

// noteRemembered on an empty history changes nothing. Otherwise it sets the rule only on
// entries[0], the newest entry, here entry 2.
TEST(LinkHistory, NoteRememberedMarksOnlyTheNewest)
{
    const gantrix::Uuid rule = gantrix::Uuid::random();
    LinkHistory history;
    history.noteRemembered(rule);
    EXPECT_TRUE(history.entries.empty());

    history.add(entry(1), true);
    history.add(entry(2), true);
    history.noteRemembered(rule);
    EXPECT_EQ(history.entries[0].rememberedRule, rule);
    EXPECT_EQ(history.entries[1].rememberedRule, std::nullopt);
}
