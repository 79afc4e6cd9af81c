// Tests of OwnURL: parsing and making the commands, invalid schemes and which claimed sources are trusted.
#include "BrantleCore/OwnURL.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

// The text must parse; the helper is used both for inputs and for expected links.
gantrix::Url url(std::string_view text)
{
    return gantrix::Url::parse(text).value();
}

// Expected open command: the link plus the source it claims to come from.
OwnURL open(std::string_view link, Source source)
{
    return OwnURL{OwnURL::Open{url(link), std::move(source)}};
}

// As the parse cases show, flag true stands for pause and false for resume.
OwnURL pause(bool flag, std::optional<std::string> key)
{
    return OwnURL{OwnURL::Pause{flag, std::move(key)}};
}

// Sources shared by many cases; each wraps one alternative of Source.
const Source unknown{Source::Unknown{}};
const Source share{Source::Share{}};
const Source extension{Source::BrowserExtension{}};
const Source shortcuts{Source::Shortcuts{}};

Source app(std::string id)
{
    return Source{Source::App{std::move(id)}};
}

TEST(OwnURL, ParsesOnlyTheCommandForms)
{
    struct Case {
        const char *text;
        std::optional<OwnURL> expected;
    };
    // The names url and from are case-sensitive, and the first url and the first from win. An
    // unknown from value becomes unknown, and a literal plus stays a plus. The decoded link must
    // be http, https or mailto with a scheme, so ftp, file, javascript, "-P" and links without a
    // scheme are refused.
    const Case cases[] = {
        {"brantle://open?url=https%3A%2F%2Fa.com&from=share", open("https://a.com", share)},
        {"BRANTLE://OPEN?url=https%3A%2F%2Fa.com&from=share", open("https://a.com", share)},
        {"brantle://open?url=https%3A%2F%2Fa.com%2Fx%3Fq%3D1%26r%3D2&from=extension",
            open("https://a.com/x?q=1&r=2", extension)},
        {"brantle://open?url=mailto%3Aa%40b.c&from=shortcut", open("mailto:a@b.c", shortcuts)},
        {"brantle://open?url=HTTPS%3A%2F%2Fa.com", open("HTTPS://a.com", unknown)},
        {"brantle://open?from=share&url=http%3A%2F%2Fa.com", open("http://a.com", share)},
        {"brantle://open?url=https%3A%2F%2Ffirst.com&url=https%3A%2F%2Fsecond.com", open("https://first.com", unknown)},
        {"brantle://open?url=https%3A%2F%2Fa.com&from=Share", open("https://a.com", unknown)},
        {"brantle://open?url=https%3A%2F%2Fa.com&from", open("https://a.com", unknown)},
        {"brantle://open?url=https%3A%2F%2Fa.com&from=share&from=extension", open("https://a.com", share)},
        {"brantle://open?url=a+b:c", std::nullopt},
        {"brantle://open?URL=https%3A%2F%2Fa.com", std::nullopt},
        {"brantle://open?url=", std::nullopt},
        {"brantle://open?url", std::nullopt},
        {"brantle://open?from=share", std::nullopt},
        {"brantle://open", std::nullopt},
        {"brantle://open?", std::nullopt},
        {"brantle://open?url=ftp%3A%2F%2Fa.com", std::nullopt},
        {"brantle://open?url=file%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt},
        {"brantle://open?url=javascript%3Aalert(1)", std::nullopt},
        {"brantle://open?url=%2F%2Fa.com%2Fno-scheme", std::nullopt},
        {"brantle://open?url=-P", std::nullopt},
        {"brantle://pause", pause(true, std::nullopt)},
        {"brantle://pause?key=K1", pause(true, "K1")},
        {"brantle://Pause?key=a%2Bb+c", pause(true, "a+b+c")},
        {"brantle://resume?key=", pause(false, "")},
        {"brantle://resume?key", pause(false, std::nullopt)},
        {"brantle://resume?Key=K1", pause(false, std::nullopt)},
        {"brantle://settings", OwnURL{OwnURL::Settings{}}},
        {"brantle://settings?url=https%3A%2F%2Fa.com", OwnURL{OwnURL::Settings{}}},
        {"brantle://quit", std::nullopt},
        {"brantle:", std::nullopt},
        {"brantle:open?url=https%3A%2F%2Fa.com", std::nullopt},
        {"brantle:///open?url=https%3A%2F%2Fa.com", std::nullopt},
        {"other://open?url=https%3A%2F%2Fa.com", std::nullopt},
        {"https://open?url=https%3A%2F%2Fa.com", std::nullopt},
        {"//open?url=https%3A%2F%2Fa.com", std::nullopt},
    };
    // Pause and resume read key alike: "key=" gives an empty key, while a bare key or a Key
    // parameter gives none. settings ignores its query. Unknown commands, a form without "//" and
    // an empty host are refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OwnURL::parse(url(c.text), "brantle"), c.expected);
    }
}

// make percent-encodes the link fully, escaping '%' itself as %25 and keeping ~_.- as they are. An
// App source writes no from, a pause without a key writes no query, and Shortcuts writes
// from=shortcut.
TEST(OwnURL, MakeWritesTheCommandsForm)
{
    struct Case {
        OwnURL command;
        const char *text;
    };
    const Case cases[] = {
        {open("https://a.com/x?q=1&r=2", share),
            "brantle://open?url=https%3A%2F%2Fa.com%2Fx%3Fq%3D1%26r%3D2&from=share"},
        {open("mailto:a@b.c", extension), "brantle://open?url=mailto%3Aa%40b.c&from=extension"},
        {open("https://a.com/%C3%A9~_.-", shortcuts),
            "brantle://open?url=https%3A%2F%2Fa.com%2F%25C3%25A9~_.-&from=shortcut"},
        {open("https://a.com", app("com.x")), "brantle://open?url=https%3A%2F%2Fa.com"},
        {pause(true, std::nullopt), "brantle://pause"},
        {pause(false, "a b&c=d+e"), "brantle://resume?key=a%20b%26c%3Dd%2Be"},
        {OwnURL{OwnURL::Settings{}}, "brantle://settings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto made = OwnURL::make(c.command, "brantle");
        ASSERT_TRUE(made);
        EXPECT_EQ(made->absoluteString(), c.text);
    }
}

// For every command, make then parse gives the command back, except for sources make cannot write:
// clipboard and app come back as unknown. A mixed-case scheme with '.', '+' and '-' also
// round-trips.
TEST(OwnURL, MakeThenParseGivesTheCommandBack)
{
    struct Case {
        OwnURL command;
        OwnURL expected;
    };
    const char *link = "https://a.com/p?q=1&r=%2F#f";
    const Case cases[] = {
        {open(link, share), open(link, share)},
        {open(link, extension), open(link, extension)},
        {open("http://a.com", shortcuts), open("http://a.com", shortcuts)},
        {open("mailto:x@y.z?subject=Hi%20there", unknown), open("mailto:x@y.z?subject=Hi%20there", unknown)},
        {open(link, Source{Source::Clipboard{}}), open(link, unknown)},
        {open(link, app("com.x")), open(link, unknown)},
        {pause(true, std::nullopt), pause(true, std::nullopt)},
        {pause(false, ""), pause(false, "")},
        {pause(true, "K/=?&#%é"), pause(true, "K/=?&#%é")},
        {OwnURL{OwnURL::Settings{}}, OwnURL{OwnURL::Settings{}}},
    };
    for (const std::string_view scheme : {"brantle", "x-Brantle.dev+1"}) {
        for (const auto &c : cases) {
            // Appends the case's index in the array, so a failure names its case.
            SCOPED_TRACE(std::string(scheme) + " " + std::to_string(&c - cases));
            const auto made = OwnURL::make(c.command, scheme);
            ASSERT_TRUE(made);
            EXPECT_EQ(OwnURL::parse(*made, scheme), c.expected);
        }
    }
}

// make returns none for a scheme that is empty, starts with a digit, or holds a space, a slash or
// "://".
TEST(OwnURL, MakeRefusesAnInvalidScheme)
{
    for (const char *scheme : {"", "1brantle", "bran tle", "brantle://evil", "br/antle"}) {
        SCOPED_TRACE(scheme);
        EXPECT_FALSE(OwnURL::make(OwnURL{OwnURL::Settings{}}, scheme));
    }
}

// A claimed share is believed only from an app whose id is the app's own id followed by a dot. A
// claimed extension is believed only from a known browser id, matched with case, or from such an
// own id. Shortcuts is never believed, and in every other case the sender is returned.
TEST(OwnURL, TrustedSourceBelievesOnlyItsOwnExtensionsAndKnownBrowsers)
{
    struct Case {
        const char *name;
        Source claimed;
        Source sender;
        Source expected;
    };
    // The look-alike case below shows that the prefix alone, without the dot, is not enough.
    const Source ownShare = app("com.gantrix.Brantle.Share");
    const Case cases[] = {
        {"share from the share extension", share, ownShare, share},
        {"share from another app", share, app("com.example.Evil"), app("com.example.Evil")},
        {"share from the app itself (no dot)", share, app("com.gantrix.Brantle"), app("com.gantrix.Brantle")},
        {"share from a look-alike", share, app("com.gantrix.BrantleX.Share"), app("com.gantrix.BrantleX.Share")},
        {"share from an unknown sender", share, unknown, unknown},
        {"extension from a chromium browser", extension, app("com.google.Chrome"), extension},
        {"extension from firefox", extension, app("org.mozilla.firefox"), extension},
        {"extension from an own extension", extension, app("com.gantrix.Brantle.Safari"), extension},
        {"extension from an unknown browser", extension, app("com.example.Browser"), app("com.example.Browser")},
        {"extension, identifier case differs", extension, app("com.google.chrome"), app("com.google.chrome")},
        {"extension from an unknown sender", extension, unknown, unknown},
        {"shortcuts never believed", shortcuts, ownShare, ownShare},
        {"unknown keeps the sender", unknown, app("com.google.Chrome"), app("com.google.Chrome")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OwnURL::trustedSource(c.claimed, c.sender), c.expected);
    }
}

} // namespace
} // namespace brantle
