// The queue of links waiting for their road: turns taken across callers, and the room each caller has.
#include "Brantle/model/HandOffQueue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GantrixKit/Url.h"
#include "testsupport/QtApplication.h"

using namespace brantle;

namespace
{

// A link of `caller`, its path naming both.
HandOffQueue::Item itemOf(const std::string &caller, int number)
{
    const std::string link =
        "https://" + (caller.empty() ? std::string("own") : caller) + ".example/" + std::to_string(number);
    return HandOffQueue::Item{Request{*gantrix::Url::parse(link), Source{}, Keys{}}, nullptr, false, 0, caller};
}

std::string nameOf(const HandOffQueue::Item &item)
{
    return item.caller + std::to_string(std::stoi(item.request.url.path().substr(1)));
}

} // namespace

TEST(HandOffQueue, CallersTakeTurnsEachInItsOwnOrder)
{
    testsupport::ensureApplication();
    struct Push {
        std::string caller;
        int links;
        /// links taken right after this push
        int taken = 0;
    };
    struct Case {
        const char *name;
        std::vector<Push> pushes;
        std::vector<std::string> taken;
    };
    // Names repeat because each push counts its links from zero. In "a click before callers that
    // send a link at a time", a0 and b0 are taken right after their pushes; then a, b and c each
    // push one, and c0 leads because a and b were already served.
    const Case cases[] = {
        {"one caller keeps its order", {{"a", 3}}, {"a0", "a1", "a2"}},
        {"a click after a flood is second", {{"a", 4}, {"b", 1}}, {"a0", "b0", "a1", "a2", "a3"}},
        {"three callers in the order they came", {{"b", 2}, {"a", 2}, {"c", 1}}, {"b0", "a0", "c0", "b1", "a1"}},
        {"a caller's later links join its own line", {{"a", 1}, {"b", 1}, {"a", 1}}, {"a0", "b0", "a0"}},
        {"this process's own links are one caller", {{"", 2}, {"a", 1}}, {"0", "a0", "1"}},
        // one link at a time: each caller's line empties before its next call, and a click still comes first
        {"a click before callers that send a link at a time",
            {{"a", 1, 1}, {"b", 1, 1}, {"a", 1}, {"b", 1}, {"c", 1}},
            {"a0", "b0", "c0", "a0", "b0"}},
        {"a caller back after its turn waits behind a newcomer",
            {{"a", 1, 1}, {"b", 1}, {"a", 1}, {"c", 1}},
            {"a0", "b0", "c0", "a0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> taken;
        // The expected lists only match if each link that leaves, by takeFirst during the pushes
        // or by drain at the end, reaches this callback, so taken is the full record of what was
        // handed on.
        HandOffQueue queue([&taken](const HandOffQueue::Item &item) {
            taken.push_back(nameOf(item));
        });
        for (const Push &push : c.pushes) {
            for (int i = 0; i < push.links; ++i) {
                queue.push(itemOf(push.caller, i));
            }
            for (int i = 0; i < push.taken; ++i) {
                queue.takeFirst();
            }
        }
        // Links already taken followed by the queue's present order; matching it to the expected
        // list checks that items() tells the order drain will follow.
        std::vector<std::string> planned(taken);
        for (const HandOffQueue::Item &item : queue.items()) {
            planned.push_back(nameOf(item));
        }
        EXPECT_EQ(planned, c.taken) << "the order told is the order taken";
        queue.drain();
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(queue.size(), 0U);
    }
}

// A caller that sends links again while its earlier ones wait is sent to the back of the turns.
TEST(HandOffQueue, ACallerThatWasServedWaitsBehindTheOthers)
{
    testsupport::ensureApplication();
    std::vector<std::string> taken;
    HandOffQueue queue([&taken](const HandOffQueue::Item &item) {
        taken.push_back(nameOf(item));
    });
    // a0 is taken while a1 still waits; b and c come after a was served, so a1 goes last: a0, b0,
    // c0, a1.
    queue.push(itemOf("a", 0));
    queue.push(itemOf("a", 1));
    queue.takeFirst();
    queue.push(itemOf("b", 0));
    queue.push(itemOf("c", 0));
    queue.drain();
    EXPECT_EQ(taken, (std::vector<std::string>{"a0", "b0", "c0", "a1"}));
}

TEST(HandOffQueue, BoundsTheLinksWaitingInAllAndPerCaller)
{
    testsupport::ensureApplication();
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, int>> waiting;
        std::string caller;
        std::size_t count;
        bool room;
    };
    const Case cases[] = {
        {"an empty queue", {}, "a", 5, true},
        {"up to the caller's limit", {{"a", 3}}, "a", 2, true},
        {"past the caller's limit", {{"a", 3}}, "a", 3, false},
        {"one link past it", {{"a", 5}}, "a", 1, false},
        {"another caller beside a full one", {{"a", 5}}, "b", 5, true},
        {"up to the limit in all", {{"a", 4}, {"b", 4}, {"c", 1}}, "c", 1, true},
        {"past the limit in all", {{"a", 4}, {"b", 4}, {"c", 1}}, "c", 2, false},
        {"nothing more when all is full", {{"a", 4}, {"b", 5}, {"c", 1}}, "c", 1, false},
        {"a caller with nothing waiting when all is full", {{"a", 5}, {"b", 5}}, "c", 1, true},
        {"up to the newcomers' room past all", {{"a", 5}, {"b", 5}, {"c", 2}}, "d", 1, true},
        {"past the newcomers' room", {{"a", 5}, {"b", 5}, {"c", 2}}, "d", 2, false},
        {"no links always fit", {{"a", 5}, {"b", 5}}, "a", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Going by the cases, 10 bounds the links in all, 5 those of one caller, and 3 the room
        // past 10 for a caller with nothing waiting: with a 5, b 5 and c 2 waiting, 12 are in, so
        // d fits 1 (13) but not 2 (14), while c itself gets nothing more once 10 are in.
        HandOffQueue queue([](const HandOffQueue::Item &) {}, HandOffQueue::Limits{10, 5, 3});
        for (const auto &[caller, links] : c.waiting) {
            for (int i = 0; i < links; ++i) {
                queue.push(itemOf(caller, i));
            }
        }
        EXPECT_EQ(queue.hasRoom(c.caller, c.count), c.room);
        // taking a link makes room for one more again
        if (!c.waiting.empty()) {
            // Each case that left links waiting also checks that takeFirst removes exactly one.
            const std::size_t before = queue.size();
            queue.takeFirst();
            EXPECT_EQ(queue.size(), before - 1);
        }
    }
    // Only two limits here: five links fill caller a's share, one take frees a place, and
    // waitingFrom counts a caller's waiting links, zero for a caller never seen.
    HandOffQueue queue([](const HandOffQueue::Item &) {}, HandOffQueue::Limits{10, 5});
    for (int i = 0; i < 5; ++i) {
        queue.push(itemOf("a", i));
    }
    EXPECT_FALSE(queue.hasRoom("a", 1));
    queue.takeFirst();
    EXPECT_TRUE(queue.hasRoom("a", 1));
    EXPECT_EQ(queue.waitingFrom("a"), 4U);
    EXPECT_EQ(queue.waitingFrom("b"), 0U);
}
