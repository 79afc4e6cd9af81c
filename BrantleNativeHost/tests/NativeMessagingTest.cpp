// Tests of NativeMessaging: reading frames, input ending mid-frame and taking web or mail links.
#include "BrantleNativeHost/NativeMessaging.h"

#include <cstring>
#include <variant>

#include <gtest/gtest.h>

using namespace brantle;
using NativeMessaging::FrameReader;

namespace
{

std::string prefix(std::uint32_t length)
{
    // Four bytes in this machine's byte order, so a test can build a length with nothing after it.
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

std::string frame(const std::string &message)
{
    return prefix(static_cast<std::uint32_t>(message.size())) + message;
}

// Reads `input` at most `step` bytes at a time, as a pipe may deliver it.
NativeMessaging::ReadBytes source(const std::string &input, std::size_t step)
{
    return [input, step, at = std::size_t{0}](char *buffer, std::size_t size) mutable {
        // Each read gives the fewest of the space asked for, the step and what remains, and 0 once
        // all is given; for example, 10 bytes with step 3 come as 3, 3, 3, 1, then 0.
        const std::size_t n = std::min({size, step, input.size() - at});
        std::memcpy(buffer, input.data() + at, n);
        at += n;
        return n;
    };
}

// Every step of reading: the message, "<refused>", or nothing more.
std::vector<std::string> readAll(const std::string &input, std::size_t step)
{
    FrameReader reader(source(input, step));
    std::vector<std::string> seen;
    while (const auto f = reader.next()) {
        // A refused frame shows as "<refused>", so the tests can tell it from an empty message.
        seen.push_back(f->refused ? "<refused>" : f->bytes);
    }
    return seen;
}

} // namespace

TEST(NativeMessaging, ReadsFramesUntilTheInputEnds)
{
    const std::string longest(NativeMessaging::maxMessage, 'x');
    // The frame of exactly maxMessage bytes is kept, and the one byte longer is refused. The empty
    // frame is a message of its own, not the end, and reading goes on after the refused one.
    const std::string input = frame(R"({"url":"https://a.example"})")
        + frame(std::string(NativeMessaging::maxMessage + 1, 'y')) + frame("") + frame(longest) + frame("last");
    // Step 2^30 delivers everything in one read; step 3 splits lengths and messages across reads.
    for (const std::size_t step : {std::size_t{1} << 30, std::size_t{3}}) {
        SCOPED_TRACE(step);
        const auto seen = readAll(input, step);
        const std::vector<std::string> expected{R"({"url":"https://a.example"})", "<refused>", "", longest, "last"};
        EXPECT_EQ(seen, expected);
    }
}

TEST(NativeMessaging, InputEndingInsideAFrameEndsReading)
{
    struct Case {
        std::string input;
        std::vector<std::string> expected;
        const char *why;
    };
    // The almost-4-GiB and largest lengths exceed maxMessage and are refused. Because the input
    // ends while they are being skipped, no refused frame is reported for them.
    const Case cases[] = {
        {"", {}, "no input"},
        {frame("a") + prefix(5).substr(0, 2), {"a"}, "a cut length"},
        {frame("a") + prefix(5) + "abc", {"a"}, "a cut message"},
        // a huge length is refused before anything is kept for it, and the input ends while skipping it
        {prefix(0xFFFFFFF0U) + "abc", {}, "a length of almost 4 GiB"},
        {prefix(0xFFFFFFFFU), {}, "the largest length and nothing after it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(readAll(c.input, 1 << 20), c.expected);
        FrameReader reader(source(c.input, 1 << 20));
        // Reading to the end first, since truncated() only speaks for input already read.
        while (reader.next()) { }
        // only input that ends between messages ends cleanly
        EXPECT_EQ(reader.truncated(), !c.input.empty());
    }
}

TEST(NativeMessaging, TakesTheUrlOfAnObjectWhenItIsAWebOrMailLinkAndSaysWhyNot)
{
    using NativeMessaging::Dropped;
    struct Case {
        std::string message;
        std::variant<std::string, Dropped> expected;
    };
    const Case cases[] = {
        {R"({"url":"https://x.org/?a=1#b","z":1})", "https://x.org/?a=1#b"},
        {R"({"url":"HTTP://x.org"})", "HTTP://x.org"},
        {R"({"url":"mailto:a@b.org"})", "mailto:a@b.org"},
        {R"({"url":5})", Dropped::urlNotText},
        {R"({"url":["https://x.org"]})", Dropped::urlNotText},
        {R"({"url":null})", Dropped::urlNotText},
        {R"("https://x.org")", Dropped::notObject},
        {R"(["https://x.org"])", Dropped::notObject},
        {R"({})", Dropped::noUrl},
        {R"({"link":"https://x.org"})", Dropped::noUrl},
        {R"({"url":""})", Dropped::notUrl},
        {R"({"url":"https://x.org/\u0000"})", Dropped::nulInUrl},
        {R"({"url":"file:///etc/passwd"})", Dropped::otherScheme},
        {R"({"url":"javascript:void 0"})", Dropped::otherScheme},
        {R"({"url":"ftp://x.org/"})", Dropped::otherScheme},
        {"not json", Dropped::notJson},
        {"", Dropped::notJson},
        {"{\"url\":\"https://x.org/\xFF\"}", Dropped::notUtf8},
        {"{\"url\":\"https://x.org/\"," + std::string(NativeMessaging::maxMessage - 64, '['), Dropped::tooDeep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.substr(0, 60));
        EXPECT_EQ(NativeMessaging::readLink(c.message), c.expected);
        // linkOf gives a link exactly when readLink does.
        EXPECT_EQ(NativeMessaging::linkOf(c.message).has_value(), std::holds_alternative<std::string>(c.expected));
    }
    // The link is percent-encoded into "url", with ':' becoming %3A, '/' %2F, '?' %3F, '=' %3D and
    // '#' %23, and "from=extension" is added.
    EXPECT_EQ(NativeMessaging::openURLFor(R"({"url":"https://x.org/?a=1#b","z":1})"),
        "brantle://open?url=https%3A%2F%2Fx.org%2F%3Fa%3D1%23b&from=extension");
    EXPECT_EQ(NativeMessaging::openURLFor(R"({"url":5})"), std::nullopt);
}
