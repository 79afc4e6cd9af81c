// Link intake of the application delegate: senders, own-scheme commands, files, continued pages, bad input.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/intake/LinkIntake.h"
#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/tests/StoreTestFiles.h"
#include "testsupport/Files.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::test::linkLogEvents;
using brantle::test::url;

namespace
{

// Wraps an application id in the source form the intake gives a sender that is known as an
// application.
Source app(const std::string &id)
{
    return Source{Source::App{id}};
}

// The held links, each cut to its first 40 bytes and its length, so that a failure stays readable.
std::vector<std::string> pendingLinks(AppHarness &h)
{
    std::vector<std::string> links;
    // `waiting()` is the hand-off queue in arrival order, and each item carries its request's
    // link.
    for (const HandOffQueue::Item &item : h.waiting()) {
        const std::string &text = item.request.url.absoluteString();
        // Example: a 45-byte link is shown as its first 40 bytes followed by "...(45)", and links
        // of 40 bytes or fewer stay whole.
        links.push_back(text.size() > 40 ? text.substr(0, 40) + "...(" + std::to_string(text.size()) + ")" : text);
    }
    return links;
}

// Web links no rule claims go to one installed browser.
void openWebLinksWithABrowser(AppHarness &h)
{
    // Registers the browser in the fixture so that `openWith` can name it as a destination.
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.model().editSettings([](BrantleSettings &settings) {
        // The "web" fallback is where the settings send links that no rule takes, so every link
        // queued later has somewhere to go.
        settings.fallbacks["web"] = apptest::openWith("org.example.Fast");
    });
}

} // namespace

TEST(Intake, TheSenderNamesTheSource)
{
    // `loggedPid` is -1 and `loggedSender` is "none" when the log has no process or no application
    // to name.
    struct Case {
        const char *label;
        std::optional<int> pid;
        Source expected;
        int loggedPid;
        std::string loggedSender;
    };
    // There are three kinds of sender: pid 4242 is mapped to an application below, pid 4343 is
    // mapped to none, and the last row has no pid at all.
    const std::vector<Case> cases{
        {"an application", 4242, app("org.example.Chat"), 4242, "org.example.Chat"},
        {"a process of no application, or gone", 4343, Source{}, 4343, "none"},
        {"no process known", std::nullopt, Source{}, -1, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh harness, so the queue and the log start empty.
        AppHarness h;
        // A log file is set so that the "arrived" event can be read back with `linkLogEvents`.
        h.debug.logFile = h.fx.home() / "links.log";
        // `senders` is the harness's pid-to-application table that `senderOf` consults. Pids not
        // in it resolve to no application.
        h.senders[4242] = "org.example.Chat";
        // The harness's flag bits are read when the link arrives, and the check below expects them
        // in the request's keys.
        h.flags = 0x20000 | 0x100000;
        // Launch has not finished in this harness, so the link is held in the queue rather than
        // handed off. That is why exactly one item waits.
        h.intake().openArrived({"https://a.example/x"}, h.intake().senderOf(c.pid));
        ASSERT_EQ(h.waiting().size(), 1U);
        const Request request = h.waiting().front().request;
        EXPECT_EQ(request.source, c.expected);
        EXPECT_EQ(request.keys, Keys::shift | Keys::command);
        // The log records each arrival as a JSON event. The fields checked are the sender's pid,
        // its application and whether launch had finished.
        const auto arrived = linkLogEvents(*h.debug.logFile, "arrived");
        ASSERT_EQ(arrived.size(), 1U);
        EXPECT_EQ(arrived[0].at("senderPID"), c.loggedPid);
        EXPECT_EQ(arrived[0].at("sender"), c.loggedSender);
        EXPECT_EQ(arrived[0].at("launched"), false);
    }
}

TEST(Intake, AVanishedSenderIsNoApplication)
{
    AppHarness h(true);
    // the process is gone before it is looked at
    const pid_t child = gantrix::testing::goneProcess();
    // `senderOf` keeps the pid even when no application can be found for the process. Only the
    // `app` field is left empty, and nothing throws.
    const auto sender = h.intake().senderOf(child);
    EXPECT_EQ(sender.pid, child);
    EXPECT_EQ(sender.app, std::nullopt);
}

TEST(Intake, OwnSchemeLinksAreCommands)
{
    struct Case {
        const char *label;
        std::string link; ///< "KEY" stands for this launch's widget key
        std::optional<std::string> sender;
        std::optional<Source> routed; ///< the source of the request delivered; none: nothing delivered
        bool paused;
        bool settingsShown;
        /// refused with a reason: "needsKey" for a pause without the key, "command" for no command at all
        std::string refused = {};
    };
    // The `from=` claim is believed only when it fits the sender: "share" from the share
    // extension's id, "extension" from a browser. A claimed "shortcut" is never taken from a link,
    // so the sender's own application stands. The pause cases compare the key exactly: the
    // lowercase "key" is not replaced below, so it stays literal and is refused as a wrong key.
    const std::vector<Case> cases{
        {"open from a terminal claiming share",
            "brantle://open?url=https%3A%2F%2Fa.example&from=share",
            "org.example.Terminal",
            app("org.example.Terminal"),
            false,
            false},
        {"open from the share extension",
            "brantle://open?url=https%3A%2F%2Fa.example&from=share",
            "com.gantrix.Brantle.Share",
            Source{Source::Share{}},
            false,
            false},
        {"open from a browser's extension",
            "brantle://open?url=https%3A%2F%2Fa.example&from=extension",
            "org.mozilla.firefox",
            Source{Source::BrowserExtension{}},
            false,
            false},
        {"a claimed shortcut is never believed",
            "brantle://open?url=https%3A%2F%2Fa.example&from=shortcut",
            "com.gantrix.Brantle.Share",
            app("com.gantrix.Brantle.Share"),
            false,
            false},
        {"pause with the key", "brantle://pause?key=KEY", std::nullopt, std::nullopt, true, false},
        {"pause without the key", "brantle://pause", std::nullopt, std::nullopt, false, false, "needsKey"},
        {"pause with another key",
            "brantle://pause?key=6F1D1A6E-0000-4000-8000-000000000001",
            std::nullopt,
            std::nullopt,
            false,
            false,
            "needsKey"},
        {"pause with the key in other letters",
            "brantle://pause?key=key",
            std::nullopt,
            std::nullopt,
            false,
            false,
            "needsKey"},
        {"settings", "brantle://settings", std::nullopt, std::nullopt, false, true},
        {"no command", "brantle://nonsense", std::nullopt, std::nullopt, false, false, "command"},
        {"bad escape", "brantle://open?url=%ZZ", std::nullopt, std::nullopt, false, false, "command"},
        {"open of a link it may not open",
            "brantle://open?url=file%3A%2F%2F%2Fetc%2Fpasswd",
            std::nullopt,
            std::nullopt,
            false,
            false,
            "command"},
        {"another scheme of the same word",
            "brantle-beta://open?url=https%3A%2F%2Fa.example",
            std::nullopt,
            std::nullopt,
            false,
            false,
            "command"},
        {"empty own link", "brantle:", std::nullopt, std::nullopt, false, false, "command"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh harness per case keeps pause and settings-window state from carrying over.
        AppHarness h;
        if (c.sender) {
            // Every case sends as pid 7, and only cases with a sender map that pid to an
            // application.
            h.senders[7] = *c.sender;
        }
        // The delegate is taken before routing so that its settings window can be checked
        // afterwards.
        AppDelegate &delegate = h.delegate();
        std::string link = c.link;
        // Only the first "KEY" is replaced with this model's widget key, which is enough because
        // each link holds at most one.
        if (const auto at = link.find("KEY"); at != std::string::npos) {
            link.replace(at, 3, h.model().widgetKey());
        }
        // commands act before launch has finished; links wait; one that means nothing is answered with why
        if (c.refused.empty()) {
            h.intake().openArrived({link}, h.intake().senderOf(7));
        } else {
            try {
                // A refused text alone in a call leaves nothing to take, so `openArrived` throws
                // its reason instead of returning it as dropped.
                h.intake().openArrived({link}, h.intake().senderOf(7));
                ADD_FAILURE() << "not refused";
            } catch (const BrantleIntentError &error) {
                // The error must be the `NotACommand` alternative. Its `needsKey` is true only for
                // a pause or resume with a missing or wrong key.
                const auto *refused = std::get_if<BrantleIntentError::NotACommand>(&error.value());
                ASSERT_NE(refused, nullptr) << error.what();
                EXPECT_EQ(refused->needsKey, c.refused == "needsKey");
            }
        }
        // Only an accepted "open" command queues a request, and the link queued is the decoded
        // `url` parameter.
        ASSERT_EQ(h.waiting().size(), c.routed ? 1U : 0U);
        if (c.routed) {
            EXPECT_EQ(h.waiting().front().request.source, *c.routed);
            EXPECT_EQ(h.waiting().front().request.url.absoluteString(), "https://a.example");
        }
        EXPECT_EQ(h.model().settings().paused, c.paused);
        // `savePending` follows `paused` here, because only a successful pause changes the
        // settings and schedules them to be saved.
        EXPECT_EQ(h.model().savePending(), c.paused);
        // `settings()` is null until the settings window has been made, so a null pointer counts
        // as not shown.
        EXPECT_EQ(delegate.settings() != nullptr && delegate.settings()->glass().isVisible(), c.settingsShown);
    }
}

TEST(Intake, ResumeWithTheKey)
{
    AppHarness h;
    h.model().editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    // `routeURL` acts on the command directly, and a resume that carries the model's widget key
    // clears `paused`.
    h.intake().routeURL(url("brantle://resume?key=" + h.model().widgetKey()), Source{}, Keys{}, 1.0);
    EXPECT_FALSE(h.model().settings().paused);
}

TEST(Intake, FilesTakeTheOpenFilesRoad)
{
    AppHarness h;
    h.senders[7] = "org.example.Files";
    // The three texts arrive in one call from a sender that is mapped to an application.
    h.intake().openArrived({"file:///tmp/a.html", "https://a.example/", "file:///tmp/b%20c.pdf"},
        h.intake().senderOf(7));
    ASSERT_EQ(h.waiting().size(), 3U);
    // The file links get an empty source, while the web link keeps its sender's application.
    const std::vector<Source> sources{Source{}, app("org.example.Files"), Source{}};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h.waiting()[i].request.source, sources[i]);
    }
    // each link with its own arrival
    EXPECT_LT(h.waiting()[0].arrivalUptime, h.waiting()[1].arrivalUptime);
    EXPECT_LT(h.waiting()[1].arrivalUptime, h.waiting()[2].arrivalUptime);

    // `openURLs` is the open-files road: only the two file links are added to the queue, and the
    // web link given there is not taken.
    h.intake().openURLs({url("file:///tmp/d.txt"), url("https://b.example/"), url("file:///tmp/e.txt")});
    EXPECT_EQ(pendingLinks(h),
        (std::vector<std::string>{"file:///tmp/a.html",
            "https://a.example/",
            "file:///tmp/b%20c.pdf",
            "file:///tmp/d.txt",
            "file:///tmp/e.txt"}));
}

TEST(Intake, ContinuedPagesCarryNoKeys)
{
    AppHarness h;
    // The flag bits are set so that the test shows a continued page ignores them.
    h.flags = 0x20000;
    // A continued activity without a link is declined and queues nothing.
    EXPECT_FALSE(h.intake().continueUserActivity(std::nullopt));
    EXPECT_TRUE(h.waiting().empty());
    // Any activity type is accepted in advance. The link itself is judged when the activity
    // continues.
    EXPECT_TRUE(h.intake().willContinueUserActivity("any.activity"));
    EXPECT_TRUE(h.intake().continueUserActivity(url("https://a.example/page")));
    ASSERT_EQ(h.waiting().size(), 1U);
    EXPECT_EQ(h.waiting().front().request.source, Source{Source::Handoff{}});
    EXPECT_TRUE(h.waiting().front().request.keys.isEmpty());
}

namespace
{

// Every byte of a link written as %XX, as the extensions write reserved characters.
std::string escapedAll(const std::string &link)
{
    // Only unreserved characters are left as they are, so each reserved byte grows to three: "/"
    // becomes "%2F".
    return gantrix::percentEncode(link, gantrix::CharacterSet::unreserved());
}

} // namespace

TEST(Intake, OnlyLinksWithASchemeAndFilePathsAreTaken)
{
    // `maxLinkBytes` bounds one link's length. The cases probe exactly at it, one byte past it and
    // far past it.
    const std::size_t limit = BrantleIntentError::maxLinkBytes;
    // This prefix is 18 bytes, so padding with `limit - web.size()` bytes makes a link of exactly
    // `limit` bytes.
    const std::string web = "https://a.example/";
    struct Case {
        const char *label;
        std::vector<std::string> texts;
        std::optional<BrantleIntentError> refused; ///< the whole hand-over refused: nothing taken
        std::vector<BrantleIntentError> dropped = {}; ///< texts dropped while the others were taken
    };
    // A text that is no link or file is dropped with its reason while the others are still taken.
    // Only when nothing is left is the call refused, with the first reason. Own links that mean
    // nothing are dropped too, and they open no window. In "escaping makes it too long", the text
    // is `limit - 2` bytes, but each space escapes to three bytes ("%20"), so the escaped link is
    // over the limit. An own-scheme open is measured by the link inside it after decoding, while
    // `maxOwnURLBytes` bounds the own-scheme text itself.
    const std::vector<Case> cases{
        {"a switch for a browser",
            {"--renderer-cmd-prefix=/tmp/x"},
            BrantleIntentError::notALinkOrFile("“--renderer-cmd-prefix=/tmp/x”")},
        {"a short switch with its value", {"-P evil"}, BrantleIntentError::notALinkOrFile("“-P evil”")},
        {"words", {"hello world"}, BrantleIntentError::notALinkOrFile("“hello world”")},
        {"a relative path", {"docs/a.html"}, BrantleIntentError::notALinkOrFile("“docs/a.html”")},
        {"empty text", {""}, BrantleIntentError::notALinkOrFile("“”")},
        {"control bytes, shown safely", {"\x01\x1b[2J"}, BrantleIntentError::notALinkOrFile("“\\x01\\x1b[2J”")},
        {"a colon first", {"::::"}, BrantleIntentError::notALinkOrFile("“::::”")},
        {"a bad text is dropped, the others are taken",
            {web, "-P", web + std::string(limit, 'a'), web},
            std::nullopt,
            {BrantleIntentError::notALinkOrFile("“-P”"), BrantleIntentError::linkTooLong()}},
        {"own links that mean nothing are dropped without a window, the link beside them is taken",
            {"brantle://nothing", web, "brantle://pause", "brantle:"},
            std::nullopt,
            {BrantleIntentError::notACommand("“brantle://nothing”", false),
                BrantleIntentError::notACommand("“brantle://pause”", true),
                BrantleIntentError::notACommand("“brantle:”", false)}},
        {"nothing left to take: the first reason",
            {"brantle://pause", "-P"},
            BrantleIntentError::notACommand("“brantle://pause”", true)},
        {"at the limit", {web + std::string(limit - web.size(), 'a')}, std::nullopt},
        {"one byte over the limit",
            {web + std::string(limit + 1 - web.size(), 'a')},
            BrantleIntentError::linkTooLong()},
        {"eight megabytes", {web + std::string(8 << 20, 'a')}, BrantleIntentError::linkTooLong()},
        {"escaping makes it too long",
            {web + std::string(limit - web.size() - 2, ' ')},
            BrantleIntentError::linkTooLong()},
        {"an own-scheme link over the limit",
            {"brantle://open?url=" + std::string(limit, 'a')},
            BrantleIntentError::linkTooLong()},
        // what the extensions send: the link is measured, not the escaping around it
        {"an own-scheme open of the longest link, every character escaped",
            {"brantle://open?url=" + escapedAll(web + std::string(limit - web.size(), '/')) + "&from=extension"},
            std::nullopt},
        {"an own-scheme open of a link one byte over the limit",
            {"brantle://open?url=" + escapedAll(web + std::string(limit + 1 - web.size(), '/'))},
            BrantleIntentError::linkTooLong()},
        {"an own-scheme text over its own limit",
            {"brantle://open?url=" + std::string(LinkIntake::maxOwnURLBytes, 'a')},
            BrantleIntentError::linkTooLong()},
        {"as many as may come at once",
            std::vector<std::string>(BrantleIntentError::maxLinksAtOnce, web),
            std::nullopt},
        {"one more than that",
            std::vector<std::string>(BrantleIntentError::maxLinksAtOnce + 1, web),
            BrantleIntentError::tooManyLinks()},
        {"other schemes and an absolute path", {"mailto:a@b.example", "tel:123", "/tmp/a b.html"}, std::nullopt},
        {"a blank in the host",
            {"https://exa mple.org/"},
            BrantleIntentError::notALinkOrFile("“https://exa mple.org/”")},
        {"a tab in the host", {"https://a\t.example"}, BrantleIntentError::notALinkOrFile("“https://a\\x09.example”")},
        {"blanks in the path and the query", {"https://a.example/a b?q=c d#e f"}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        // `refused` stays empty when the call returns normally.
        std::optional<BrantleIntentError> refused;
        std::vector<BrantleIntentError> dropped;
        try {
            // `openArrived` returns the errors of the dropped texts and throws only when the whole
            // call is refused.
            dropped = h.intake().openArrived(c.texts, h.intake().senderOf(std::nullopt));
        } catch (const BrantleIntentError &error) {
            refused = error;
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(dropped, c.dropped);
        // The queue holds the texts taken: none when the call was refused, otherwise the texts
        // minus the dropped ones. In the mixed case that is 4 − 2 = 2.
        EXPECT_EQ(h.waiting().size(), c.refused ? 0U : c.texts.size() - c.dropped.size());
        // None of these inputs opens the settings window or pauses routing, not even the own links
        // that are dropped.
        EXPECT_EQ(h.delegate().settings(), nullptr);
        EXPECT_FALSE(h.model().settings().paused);
    }
}

TEST(Intake, AProcessWithoutTheWidgetsKeyJudgesEveryTextButTheKey)
{
    // the command line judges texts before handing them over, as the instance does; only the key is the instance's
    struct Case {
        std::string text;
        std::optional<std::string_view> key;
        std::optional<BrantleIntentError> dropped;
    };
    const std::vector<Case> cases{
        {"https://a.example/", std::nullopt, std::nullopt},
        {"notalink", std::nullopt, BrantleIntentError::notALinkOrFile("“notalink”")},
        {"brantle://bogus", std::nullopt, BrantleIntentError::notACommand("“brantle://bogus”", false)},
        {"Brantle-Beta://settings", std::nullopt, BrantleIntentError::notACommand("“Brantle-Beta://settings”", false)},
        {"brantle://settings", std::nullopt, std::nullopt},
        {"brantle://pause", std::nullopt, BrantleIntentError::notACommand("“brantle://pause”", true)},
        {"brantle://pause?key=K", std::nullopt, std::nullopt},
        {"brantle://pause?key=K", "K", std::nullopt},
        {"brantle://resume?key=K", "L", BrantleIntentError::notACommand("“brantle://resume?key=K”", true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // `judgedEach` judges each text on its own against the own scheme. With no key known, a
        // pause or resume that carries any key passes, since only the instance can check it. With
        // key "L", a text that carries "K" is refused with `needsKey`. Another scheme that only
        // starts with the own word is no command.
        const auto taken = LinkIntake::judgedEach({c.text}, "brantle", c.key);
        ASSERT_EQ(taken.size(), 1U);
        // Each result is a variant that holds a `BrantleIntentError` when the text is dropped.
        const auto *dropped = std::get_if<BrantleIntentError>(&taken.front());
        EXPECT_EQ(dropped ? std::optional(*dropped) : std::nullopt, c.dropped);
    }
}

TEST(Intake, AFilePathBecomesItsFileLink)
{
    AppHarness h;
    // Absolute paths become file links. The space is escaped as "%20" and a literal "%" as "%25",
    // so "/tmp/%41" keeps its name rather than being read as "/tmp/A".
    h.intake().openArrived({"/tmp/a b.html", "/tmp/%41"}, h.intake().senderOf(std::nullopt));
    EXPECT_EQ(pendingLinks(h), (std::vector<std::string>{"file:///tmp/a%20b.html", "file:///tmp/%2541"}));
}

TEST(Intake, ManyLinksAreAnsweredAtOnceAndHandedOffOnePerTurn)
{
    AppHarness h;
    openWebLinksWithABrowser(h);
    AppDelegate &delegate = h.delegate();
    // Once launch has finished, links in the queue are handed off on later turns of the event
    // loop.
    delegate.didFinishLaunching();
    std::vector<std::string> links;
    // The call carries exactly as many links as one call may.
    for (std::size_t i = 0; i < BrantleIntentError::maxLinksAtOnce; ++i) {
        links.push_back("https://a.example/" + std::to_string(i));
    }
    h.intake().openArrived(links, h.intake().senderOf(std::nullopt));
    // nothing was handed off while the sender waited
    EXPECT_TRUE(h.fx.launcher.calls.empty());
    EXPECT_EQ(h.delegate().handOffsWaiting(), links.size());
    // One turn of the event loop hands off some links, but not all of them.
    QCoreApplication::processEvents();
    EXPECT_LT(h.fx.launcher.calls.size(), links.size()) << "one turn hands off a few, not all";
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return h.fx.launcher.calls.size() == links.size();
    }));
    for (std::size_t i = 0; i < links.size(); ++i) {
        // The launcher is called in the order the links arrived, and the link is the last argument
        // of each launch.
        EXPECT_EQ(h.fx.launcher.calls[i].arguments.back(), links[i]);
    }
}

// Two callers that send as many links as they may, and a third with one click: the click is handed off within a turn
// of each, and a caller whose links fill its room has none for more while another still has.
TEST(Intake, AFloodOfLinksNeitherOutgrowsItsRoomNorHoldsUpAnotherCallersClick)
{
    AppHarness h;
    openWebLinksWithABrowser(h);
    h.delegate().didFinishLaunching();
    // The second argument of `senderOf` names the caller, so each caller gets its own room and
    // turn. Links are numbered per call.
    const auto call = [&h](const std::string &caller, std::size_t count) {
        std::vector<std::string> links;
        for (std::size_t i = 0; i < count; ++i) {
            links.push_back("https://" + caller + ".example/" + std::to_string(i));
        }
        h.intake().openArrived(links, h.intake().senderOf(std::nullopt, caller));
    };
    const std::size_t most = BrantleIntentError::maxLinksAtOnce;
    for (const char *flooder : {"one", "two"}) {
        // Whole calls are sent until the caller's room cannot take another full one, so each
        // flooder fills its room.
        while (h.intake().hasRoomFor(flooder, most)) {
            call(flooder, most);
        }
    }
    EXPECT_GE(h.delegate().handOffsWaiting(), 2 * most) << "each flooder had room for a whole call";
    EXPECT_FALSE(h.intake().hasRoomFor("one", 1));
    // The third caller still has room of its own, even though both flooders are full.
    ASSERT_TRUE(h.intake().hasRoomFor("click", 1));
    call("click", 1);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return h.fx.launcher.calls.size() >= 3;
    }));
    std::vector<std::string> first;
    for (std::size_t i = 0; i < 3; ++i) {
        first.push_back(h.fx.launcher.calls[i].arguments.back());
    }
    // Hand-offs take turns among callers, one link each, so the click goes third rather than after
    // the floods.
    EXPECT_EQ(first,
        (std::vector<std::string>{"https://one.example/0", "https://two.example/0", "https://click.example/0"}));
    // every link of each caller still goes, in its order
    const std::size_t all = h.delegate().handOffsWaiting() + h.fx.launcher.calls.size();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return h.fx.launcher.calls.size() == all;
        },
        std::chrono::seconds(30)));
    std::vector<std::string> ones;
    for (const auto &launched : h.fx.launcher.calls) {
        if (launched.arguments.back().starts_with("https://one.example/")) {
            ones.push_back(launched.arguments.back());
        }
    }
    ASSERT_FALSE(ones.empty());
    for (std::size_t i = 0; i < ones.size(); ++i) {
        // Numbering restarts with each call, so the i-th link of "one" that is launched must be
        // numbered `i % most`. This holds only if its calls keep their order.
        EXPECT_EQ(ones[i], "https://one.example/" + std::to_string(i % most));
    }
}

// A process that calls on many connections, one link on each, is one caller: its links share one room and take one
// turn, so a click of another process is handed off after one of them, not after all.
TEST(Intake, ManyConnectionsOfOneProcessAreOneCaller)
{
    AppHarness h;
    openWebLinksWithABrowser(h);
    h.delegate().didFinishLaunching();
    const auto call = [&h](int pid, const std::string &caller, const std::string &link) {
        // `turnOf` folds the pid and the connection name into one caller, so the room is checked
        // for the process rather than for each connection.
        if (!h.intake().hasRoomFor(AppIntake::turnOf(pid, caller), 1)) {
            return false;
        }
        h.intake().openArrived({link}, h.intake().senderOf(pid, caller));
        return true;
    };
    std::size_t taken = 0;
    for (int i = 0; i < 300; ++i) {
        // There are 300 connections, each with its own bus name, but all share pid 7 and so count
        // against one room.
        taken += call(7, ":1." + std::to_string(100 + i), "https://flood.example/" + std::to_string(i)) ? 1 : 0;
    }
    // Only a room's worth is taken, `perCaller` links, and the rest find no room.
    EXPECT_EQ(taken, HandOffQueue::Limits{}.perCaller);
    // Pid 8 is another process, with its own room and turn.
    ASSERT_TRUE(call(8, ":1.99", "https://click.example/"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return h.fx.launcher.calls.size() >= 2;
    }));
    // One flood link goes first, then the click on the next turn, rather than after the whole
    // flood.
    EXPECT_EQ(h.fx.launcher.calls[0].arguments.back(), "https://flood.example/0");
    EXPECT_EQ(h.fx.launcher.calls[1].arguments.back(), "https://click.example/");
}

TEST(Intake, QuittingHandsOffWhatWasTaken)
{
    AppHarness h;
    openWebLinksWithABrowser(h);
    AppDelegate &delegate = h.delegate();
    // The links arrive before launch has finished, so they are held in the queue.
    h.intake().openArrived({"https://a.example/1", "https://a.example/2"}, h.intake().senderOf(std::nullopt));
    delegate.didFinishLaunching();
    // Finishing launch hands nothing off at once. Hand-offs wait for the event loop, which this
    // test never runs.
    EXPECT_TRUE(h.fx.launcher.calls.empty());
    delegate.willTerminate();
    // `willTerminate` hands off everything waiting before it returns, so no link that was taken is
    // lost when the program ends.
    EXPECT_EQ(h.fx.launcher.calls.size(), 2U);
}

TEST(Intake, StaleTemporariesOfKilledSavesAreRemovedAtStart)
{
    test::ModelFixture fx;
    const std::filesystem::path folder = fx.appFolder();
    std::filesystem::create_directories(folder);
    // All three files are backdated two hours, so only the name decides which one is removed: an
    // own temporary of a process that is gone.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    // the first is what a killed save of this program left; the last is another program's and stays
    const std::vector<std::string> names{
        gantrix::testing::ownTemporaryName(gantrix::testing::goneProcess(), "abcd1234.settings.json"),
        "settings.json",
        ".settings.json.tmp-abcd1234"};
    for (const std::string &name : names) {
        testsupport::writeText(folder / name, "{}");
        std::filesystem::last_write_time(folder / name, old);
    }
    const DesktopServices desktop = fx.fakeDesktop();
    // Constructing the delegate runs the clean-up at start.
    const AppDelegate delegate(std::vector<std::string>{"brantle"}, desktop, AppDelegate::Options{});
    // This confirms that the delegate uses the fixture's folder, so the checks below look at the
    // right place.
    ASSERT_EQ(delegate.context().folders().app, folder);
    EXPECT_FALSE(std::filesystem::exists(folder / names[0]));
    EXPECT_TRUE(std::filesystem::exists(folder / names[1]));
    EXPECT_TRUE(std::filesystem::exists(folder / names[2]));
}

TEST(Intake, ALinkArrivesBeforeItsSenderIsLookedUp)
{
    AppHarness h;
    h.senders[4242] = "org.example.Chat";
    const double before = h.now;
    // The sender is taken before the look-up runs, and the arrival time comes from this moment.
    const AppIntake::Sender sender = h.intake().senderOf(4242);
    // a slow walk over the sender's processes
    h.now += 60.0;
    h.intake().openArrived({"https://a.example/1", "https://a.example/2"}, sender);
    ASSERT_EQ(h.waiting().size(), 2U);
    const double arrival = h.waiting()[0].arrivalUptime;
    EXPECT_GT(arrival, before);
    // The arrival lies after the hand-over began but before the clock's value when `openArrived`
    // ran, and each link still gets its own later time.
    EXPECT_LT(arrival, before + 60.0) << "the time of the hand-over, not of the end of the look-up";
    EXPECT_LT(arrival, h.waiting()[1].arrivalUptime);
}
