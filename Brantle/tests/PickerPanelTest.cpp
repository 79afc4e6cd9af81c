// The picker panel on the real model with a fake desktop: keys as the keyboard sends them (through the key
// adapter), choosing, copying, dropping, remembering, a second link while one waits, and where the panel goes.
#include "Brantle/picker/PickerPanel.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/LinkRoad.h"
#include "Brantle/picker/PickerTile.h"
#include "Brantle/picker/PickerView.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/tests/MotionTestSupport.h"
#include "GantrixUI/tests/PanelFrames.h"
#include "testsupport/NativeKeys.h"
#include "testsupport/QtApplication.h"
#include "testsupport/WidgetTesting.h"

using namespace brantle;
using brantle::test::ModelFixture;
using brantle::test::url;
using brantle::test::waitUntil;

namespace
{

// A key as an X11 keyboard sends it: the physical key (evdev code + 8), the Qt key, modifiers and typed text.
struct Press {
    // Scan code of the physical key: `shiftOne` and `azertyOne` share 10 with `one`, and all three
    // pick the first choice, so the picker maps digits by this code rather than by `key` or
    // `text`.
    quint32 scanCode;
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Left empty for keys that type nothing, such as the arrows, which use the defaults for both
    // modifiers and text.
    QString text = {};
};

// A digit picks by position: `one` picks the first choice, `two` the second.
const Press one{10, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")};
const Press two{11, Qt::Key_2, Qt::NoModifier, QStringLiteral("2")};
// The key of `one` with Shift: it still picks the first choice, and Shift asks for a private
// window on a browser the model knows.
const Press shiftOne{10, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!")};
const Press azertyOne{10, Qt::Key_Ampersand, Qt::NoModifier, QStringLiteral("&")};
// Scan code 12 is the third digit key, so this picks the third, unknown app, which stays
// non-private even with Shift.
const Press shiftThree{12, Qt::Key_NumberSign, Qt::ShiftModifier, QStringLiteral("#")};
// A letter picks the one choice whose title starts with it; among the default three, only the
// second starts with "F".
const Press letterF{41, Qt::Key_F, Qt::NoModifier, QStringLiteral("f")};
const Press enter{36, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Press escape{9, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
const Press tab{23, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
// Same scan code as Tab: Qt reports Shift+Tab as Key_Backtab with no text, and the picker must
// treat it as moving backwards.
const Press backTab{23, Qt::Key_Backtab, Qt::ShiftModifier, {}};
const Press left{113, Qt::Key_Left};
const Press right{114, Qt::Key_Right};
const Press down{116, Qt::Key_Down};
const Press up{111, Qt::Key_Up};
// The text is the control character the keyboard types, so the picker has to read the Control
// modifier, not the text.
const Press ctrlC{54, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")};
const Press ctrlR{27, Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12")};
// A key the picker has no use for: it must be passed on unswallowed and without a beep.
const Press comma{59, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(",")};

// Builds a choice whose Target has the given app and profile and both flags false; the last field
// is a fixed app name whenever a profile is given and the title otherwise, so choice("otherweb",
// "Other") carries "Other" twice.
Browsers::Choice choice(std::string app, std::string title, std::optional<std::string> profile = std::nullopt)
{
    const std::string appName = profile ? "Chrome" : title;
    return Browsers::Choice{Target{std::move(app), std::move(profile), false, false}, std::move(title), appName};
}

// Chrome and Firefox (known browsers, with private windows) and a browser nobody knows; Firefox is the fallback.
struct Desk {
    // Declared before `model` on purpose: members initialise in declaration order, and `model`'s
    // initialiser passes this fixture to setUp.
    ModelFixture f;
    // Bound once, by setUp, to the model the fixture makes; every test reads history, settings and
    // the road through it.
    BrantleModel &model = setUp(f);
    // The picker's reduced-motion query reads this on each call, so a test can flip it after the
    // Desk is built, as the token test does before keysLost.
    bool reduce = false;
    // The answers the picker's hooks give for the keyboard and pointer; tests set them to fake
    // what the desktop would report.
    bool shift = false;
    bool pressed = false;
    bool overPanel = false;
    // Built after `reduce`; the lambda captures `this` and reads the flag at call time, not at
    // construction.
    PickerPanel picker{[this] {
        return reduce;
    }};
    // Three choices by default; request() copies the vector into each request, so a test that
    // changes it before show() changes what the picker offers.
    std::vector<Browsers::Choice> choices{choice("com.google.Chrome", "Chrome"),
        choice("org.mozilla.firefox", "Firefox"),
        choice("otherweb", "Other")};

    // Wires the model and every hook; isKey returning true makes the panel count as holding the
    // keyboard until a test replaces it.
    Desk()
    {
        picker.model = &model;
        picker.isKey = [] {
            return true;
        };
        picker.shiftHeld = [this] {
            return shift;
        };
        picker.pointerPressed = [this] {
            return pressed;
        };
        picker.pointerOverPanel = [this] {
            return overPanel;
        };
    }

    // Registers three apps, only the second with web and mail schemes, and makes the second
    // choice's app the web fallback: the target that unanswered links open in.
    static BrantleModel &setUp(ModelFixture &f)
    {
        f.addApp("google-chrome", "Chrome");
        f.addApp("firefox", "Firefox", {"http", "https", "mailto"});
        f.addApp("otherweb", "Other");
        BrantleModel &model = f.makeModel();
        model.editSettings([](BrantleSettings &s) {
            // The fallback's Target shares the second choice's app id, which is why unanswered and
            // next-link cases expect that app.
            s.fallbacks["web"] = Fallback{true, Target{"org.mozilla.firefox", std::nullopt, false, false}};
        });
        return model;
    }

    // The decided URL defaults to the link itself; given apart, as in the copy test, the picker
    // works with the decided one.
    PickerRequest request(const std::string &link, std::optional<std::string> decided = std::nullopt)
    {
        return PickerRequest{Request{url(link), Source{}, {}}, url(decided.value_or(link)), choices};
    }

    // Shows at a fixed point; placement is checked separately through place() and area().
    void show(const std::string &link = "https://www.example.com/a") { picker.show(request(link), QPoint(300, 200)); }

    // Sends the key to the panel's window (or `to`) as the application delivers it; true when the picker
    // swallowed it.
    bool press(const Press &p, QObject *to = nullptr)
    {
        // Carries the scan code as the native scan code, with native virtual key and modifiers
        // left at 0, as the picker reads the physical key from it.
        QKeyEvent event(QEvent::KeyPress, p.key, p.modifiers, p.scanCode, 0, 0, p.text);
        // the key watch sees every key press of the application before the window, which ignores it
        QCoreApplication::sendEvent(to != nullptr ? to : picker.panel(), &event);
        // The event is built accepted; a false result means some receiver ignored it, which the
        // tests read as the key passing on.
        return event.isAccepted();
    }

    std::optional<Decision> lastDecision() const
    {
        // Entries are kept newest first: the older link recorded before a question ends up at the
        // back.
        const auto &entries = model.history().entries;
        // Empty history gives no decision instead of reading past the end.
        return entries.empty() ? std::nullopt : std::optional<Decision>(entries.front().decision);
    }
};

// Runs the event loop until the panel's leaving would be over; false when the loop never gets there.
bool waitPastLeaving()
{
    // Set only by the timer, which fires 300 ms after the leaving animation's length, a margin for
    // the hide to have happened.
    bool afterLeaving = false;
    QTimer::singleShot(PickerPanel::leaveMs + 300, [&afterLeaving] {
        afterLeaving = true;
    });
    return waitUntil([&afterLeaving] {
        return afterLeaving;
    });
}

} // namespace

// Each case starts from a fresh Desk, so the launcher count and history reflect that case alone.
TEST(PickerPanel, KeysPickAChoiceAsTheKeyboardSendsThem)
{
    struct Case {
        const char *name;
        std::vector<Press> keys;
        std::string app;
        bool privateWindow;
    };
    // Tab, Tab then Return moves the focus 0 to 1 to 2 and picks the third choice, the unknown
    // app.
    const std::vector<Case> cases{
        {"digit 2", {two}, "org.mozilla.firefox", false},
        {"Shift+1 types ! and still means 1, privately", {shiftOne}, "com.google.Chrome", true},
        {"the key of 1 on AZERTY types &", {azertyOne}, "com.google.Chrome", false},
        {"Shift never makes an unknown browser private", {shiftThree}, "otherweb", false},
        {"a letter picks the only title it starts", {letterF}, "org.mozilla.firefox", false},
        {"Return picks the focused choice", {tab, tab, enter}, "otherweb", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.show();
        for (const Press &key : c.keys) {
            EXPECT_TRUE(d.press(key));
        }
        // After a pick nothing is waiting and the key watch is stopped, so later keys no longer
        // reach the picker.
        EXPECT_FALSE(d.picker.waiting());
        EXPECT_FALSE(d.picker.watchingKeys());
        const std::optional<Decision> decision = d.lastDecision();
        ASSERT_TRUE(decision);
        // A keyed choice is recorded with the Picked reason, not a fallback or unanswered one.
        EXPECT_EQ(decision->why, Why{Why::Picked{}});
        const std::optional<Target> target = decision->destination.target();
        ASSERT_TRUE(target);
        EXPECT_EQ(target->app, c.app);
        EXPECT_EQ(target->privateWindow, c.privateWindow);
        // Exactly one launch: a pick must not also open through the fallback.
        ASSERT_EQ(d.f.launcher.calls.size(), 1U);
    }
}

// A key already held when the picker shows (Return, pressed in another window: a link clicked with it) chooses
// nothing however it repeats, flagged or not; once it is let go, a fresh press chooses.
TEST(PickerPanel, AKeyHeldSinceBeforeItShowedChoosesNothingUntilPressedAgain)
{
    using testsupport::Repeats;
    // A QApplication must exist before any widget is created.
    testsupport::ensureApplication();
    for (const Repeats how : {Repeats::flagged, Repeats::pairs}) {
        SCOPED_TRACE(how == Repeats::flagged ? "flagged repeats" : "unflagged repeats");
        // Another window takes the keyboard first, so the Return press starts outside the picker,
        // as when a link is clicked with it held.
        QWidget elsewhere;
        testsupport::showWithKeys(elsewhere, nullptr);
        const testsupport::NativeKey returnKey;
        // Pressed and not released: the key is down before the picker shows.
        testsupport::sendNativeKey(returnKey, true);
        Desk d;
        d.show();
        // The panel gets the keyboard only after the key went down, so its repeats arrive at the
        // panel without a fresh press.
        testsupport::showWithKeys(*d.picker.panel(), nullptr);
        // Three repeats, sent either flagged as repeats or as press and release pairs; neither
        // kind may choose.
        testsupport::repeatKey(returnKey, 3, how);
        EXPECT_TRUE(d.picker.waiting());
        EXPECT_TRUE(d.f.launcher.calls.empty());
        testsupport::sendNativeKey(returnKey, false);
        // Release, then a full tap: only this fresh press picks, giving exactly one launch.
        testsupport::tapNativeKey(returnKey);
        EXPECT_FALSE(d.picker.waiting());
        EXPECT_EQ(d.f.launcher.calls.size(), 1U);
    }
}

TEST(PickerPanel, ArrowsAndTabMoveTheFocusOverTheGrid)
{
    struct Case {
        const char *name;
        std::vector<Press> keys;
        int focus;
    };
    // seven choices: rows of four and three
    const std::vector<Case> cases{
        {"Tab", {tab}, 1},
        {"right", {right, right}, 2},
        {"left wraps to the last", {left}, 6},
        {"Shift+Tab wraps too", {backTab}, 6},
        {"down a row", {down}, 4},
        {"down to the last of a short row", {right, right, right, down}, 6},
        {"up stays in the first row", {right, up}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        // Four more choices make seven, laid out as indices 0 to 3 in the first row and 4 to 6 in
        // the second.
        for (int i = 0; i < 4; ++i) {
            d.choices.push_back(choice("app" + std::to_string(i), "App " + std::to_string(i)));
        }
        d.show();
        for (const Press &key : c.keys) {
            EXPECT_TRUE(d.press(key));
        }
        EXPECT_EQ(d.picker.state().focus(), c.focus);
        EXPECT_TRUE(d.picker.waiting());
        // Moving the focus never chooses: the link still waits and nothing launches.
        EXPECT_TRUE(d.f.launcher.calls.empty());
    }
}

TEST(PickerPanel, CtrlCCopiesTheDecidedLinkAndOpensNothing)
{
    Desk d;
    // A known text on the clipboard first, so a leftover value cannot make the check pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The link carries a tracking parameter that the decided URL has dropped; Ctrl+C must copy the
    // decided form.
    d.picker.show(d.request("https://example.com/a?utm_source=x&id=1", "https://example.com/a?id=1"), QPoint(10, 10));
    EXPECT_TRUE(d.press(ctrlC));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/a?id=1"));
    EXPECT_FALSE(d.picker.waiting());
    EXPECT_TRUE(d.f.launcher.calls.empty());
    // With no row recorded for this link beforehand, copying leaves the history empty.
    EXPECT_TRUE(d.model.history().entries.empty());
}

TEST(PickerPanel, EscapeDropsTheLinkWithoutATrace)
{
    Desk d;
    d.show();
    EXPECT_TRUE(d.press(escape));
    EXPECT_FALSE(d.picker.waiting());
    EXPECT_FALSE(d.picker.watchingKeys());
    EXPECT_TRUE(d.f.launcher.calls.empty());
    EXPECT_TRUE(d.model.history().entries.empty()) << "the user's own answer";
    // keys go on to whoever has them now
    EXPECT_FALSE(d.press(two));
}

// The question ends only when a press happens off the panel, whether reported through
// pointerWentDown or seen as `pressed` when the keyboard goes; keyboard losses alone keep it.
TEST(PickerPanel, OnlyAClickElsewhereEndsTheQuestionWhenTheKeyboardGoes)
{
    enum class Told {
        never,
        before, ///< the display tells the click's press before the keyboard goes
        after, ///< just after
    };
    struct Case {
        const char *name;
        int losses; ///< how often another window takes the keyboard
        bool pressed; ///< a button is still down as the keyboard goes
        bool overPanel; ///< the pointer is on the picker itself
        Told told;
        bool keeps;
    };
    const Case cases[] = {
        {"another program's new window", 1, false, false, Told::never, true},
        {"one window after another, a browser starting then a notice", 3, false, false, Told::never, true},
        {"a click elsewhere, its button still down", 1, true, false, Told::never, false},
        {"a press on the picker's own header or background", 1, true, true, Told::before, true},
        {"a quick click elsewhere", 1, false, false, Told::before, false},
        {"a quick click elsewhere told late", 1, false, false, Told::after, false},
        {"a quick click on the picker itself", 1, false, true, Told::before, true},
        {"a click on the desktop, which takes no keyboard", 0, false, false, Told::before, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.pressed = c.pressed;
        d.overPanel = c.overPanel;
        d.show("https://www.example.com/lost");
        // Before: the press is reported ahead of any keyboard loss.
        if (c.told == Told::before) {
            d.picker.pointerWentDown();
        }
        // Emitted once per case's count; three losses with no press still keep the question.
        for (int i = 0; i < c.losses; ++i) {
            Q_EMIT d.picker.panel()->resignedKey();
        }
        // After: the press comes once every loss is already reported, and must still end the
        // question.
        if (c.told == Told::after) {
            d.picker.pointerWentDown();
        }
        EXPECT_TRUE(d.f.launcher.calls.empty());
        if (c.keeps) {
            EXPECT_TRUE(d.picker.waiting());
            EXPECT_TRUE(d.picker.watchingKeys());
            EXPECT_TRUE(d.model.history().entries.empty());
            // the link still opens with its key
            EXPECT_TRUE(d.press(one));
            EXPECT_EQ(d.f.launcher.calls.size(), 1U);
            continue;
        }
        EXPECT_FALSE(d.picker.waiting());
        EXPECT_FALSE(d.picker.watchingKeys());
        ASSERT_EQ(d.model.history().entries.size(), 1U);
        const LinkHistory::Entry &entry = d.model.history().entries.front();
        EXPECT_EQ(entry.link, "https://www.example.com/lost");
        EXPECT_EQ(entry.notOpened, Words::notOpenedClickedAway());
        // The clicked-away row keeps the picker as its destination, since nothing was opened.
        EXPECT_TRUE(std::holds_alternative<Destination::Picker>(entry.decision.destination.value));
    }
}

TEST(PickerPanel, ALinkStillAskedAboutAtTheEndGoesWherePausedWouldSendIt)
{
    Desk d;
    d.show("https://www.example.com/late");
    // Ends the program's wait: the waiting link goes to the web fallback, with the cause quit.
    d.picker.leaveUnanswered();
    EXPECT_FALSE(d.picker.waiting());
    EXPECT_FALSE(d.picker.watchingKeys());
    ASSERT_EQ(d.f.launcher.calls.size(), 1U);
    ASSERT_EQ(d.model.history().entries.size(), 1U);
    const LinkHistory::Entry &entry = d.model.history().entries.front();
    EXPECT_EQ(entry.link, "https://www.example.com/late");
    EXPECT_EQ(entry.decision.why, Why{Why::Unanswered{Why::Unanswered::Cause::quit}});
    EXPECT_EQ(entry.decision.destination.target()->app, "org.mozilla.firefox");
    // with nothing waiting the end changes nothing
    d.picker.leaveUnanswered();
    EXPECT_EQ(d.f.launcher.calls.size(), 1U);
}

TEST(LinkRoad, ALinkNotOpenedMarksTheEntryThatAskedElseGetsOneOfItsOwn)
{
    const std::string link = "https://www.example.com/asked";
    // The row the picker writes when it asks: destination Picker, reason Fallback.
    const Decision asked{url(link), Destination{Destination::Picker{}}, Why{Why::Fallback{}}};
    // A later answer for the same link, opening a concrete target.
    const Decision picked{url(link),
        Destination{Destination::Open{Target{"org.mozilla.firefox", std::nullopt, false, false}}},
        Why{Why::Picked{}}};
    struct Case {
        const char *name;
        std::vector<Decision> before; ///< oldest first
        bool keepHistory;
        std::size_t entries;
    };
    // notOpened marks the newest row when it is the picker's own; after a picked row it adds a new
    // marked one, giving three; with no row it adds one; with history off it keeps none.
    const Case cases[] = {
        {"the picker's entry is marked", {asked}, true, 1},
        {"an entry answered since is left alone", {asked, picked}, true, 3},
        {"no entry: one of its own", {}, true, 1},
        {"history off: nothing kept", {asked}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.model.editSettings([&](BrantleSettings &s) {
            s.keepHistory = c.keepHistory;
        });
        for (const Decision &decision : c.before) {
            // Records each decision as a history row, oldest first, so the last one is the newest.
            d.model.road().record(Request{url(link), Source{}, {}}, decision, std::nullopt, 0, 0, false);
        }
        d.model.road().notOpened(d.request(link));
        const auto &entries = d.model.history().entries;
        ASSERT_EQ(entries.size(), c.entries);
        if (!entries.empty()) {
            EXPECT_EQ(entries.front().notOpened, Words::notOpenedClickedAway());
            // In every kept case the marked row has the picker as destination, even when it is a
            // new row.
            EXPECT_EQ(entries.front().decision.destination, asked.destination);
        }
        // Every row below the newest stays unmarked.
        for (std::size_t i = 1; i < entries.size(); ++i) {
            EXPECT_FALSE(entries[i].notOpened);
        }
    }
}

TEST(PickerPanel, HoweverThePickerEndsItsLinkTheRowsSayWhereItWent)
{
    const std::string link = "https://www.example.com/asked";
    enum class End {
        keys,
        clickElsewhere,
        desktopClose,
        quit
    };
    struct Case {
        const char *name;
        End end;
        std::vector<Press> keys;
        std::optional<std::string> app; ///< where it went; none when not opened
        std::optional<std::string> notOpened;
        bool remembered = false;
    };
    const Case cases[] = {
        {"a choice", End::keys, {one}, "com.google.Chrome", std::nullopt},
        {"a choice remembered", End::keys, {ctrlR, two}, "org.mozilla.firefox", std::nullopt, true},
        {"Escape", End::keys, {escape}, std::nullopt, Words::notOpenedClosed()},
        {"Copy", End::keys, {ctrlC}, std::nullopt, Words::notOpenedCopied()},
        {"a click elsewhere", End::clickElsewhere, {}, std::nullopt, Words::notOpenedClickedAway()},
        {"the desktop's close", End::desktopClose, {}, std::nullopt, Words::notOpenedClosed()},
        {"the program ends", End::quit, {}, "org.mozilla.firefox", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        // an older link, then this one, which no rule decides: its row says the picker asks
        d.model.road().handle(Request{url("https://older.example/"), Source{}, {}}, false, 0);
        const PickerRequest request = d.request(link);
        // Writes the picker's row for this link before the panel shows, as routing does when no
        // rule decides.
        d.model.road().record(request.request,
            Decision{request.url, Destination{Destination::Picker{}}, Why{Why::Fallback{}}},
            std::nullopt,
            0,
            0);
        d.picker.show(request, QPoint(300, 200));
        for (const Press &key : c.keys) {
            EXPECT_TRUE(d.press(key));
        }
        if (c.end == End::clickElsewhere) {
            // A button held as the keyboard goes counts as a click elsewhere, as in the test
            // above.
            d.pressed = true;
            Q_EMIT d.picker.panel()->resignedKey();
        } else if (c.end == End::desktopClose) {
            // the window system's close request, as a desktop's close key sends it; answered once the loop is back
            ASSERT_TRUE(QTest::qWaitForWindowExposed(d.picker.panel()));
            testsupport::closeAsTheDesktop(*d.picker.panel());
            // The close is handled once control returns to the event loop, so this polls instead
            // of checking at once.
            EXPECT_TRUE(waitUntil([&d] {
                return !d.picker.waiting() && !d.picker.panel()->isVisible();
            }));
        } else if (c.end == End::quit) {
            d.picker.leaveUnanswered();
        }
        EXPECT_FALSE(d.picker.waiting());

        // an answer adds its row above the picker's; a link not opened is said so on the picker's own row
        const auto &entries = d.model.history().entries;
        // An opened link adds an answer row above the picker's row, three in all; an unopened one
        // only marks the picker's row, two in all.
        ASSERT_EQ(entries.size(), c.app ? 3U : 2U);
        EXPECT_EQ(entries.back().link, "https://older.example/");
        if (c.app) {
            EXPECT_EQ(entries[1].link, link);
            EXPECT_EQ(entries[1].decision.destination, Destination{Destination::Picker{}});
            EXPECT_FALSE(entries[1].notOpened);
        }
        const LinkHistory::Entry &row = entries.front();
        EXPECT_EQ(row.link, link);
        EXPECT_EQ(row.notOpened, c.notOpened);
        const std::optional<Target> target = row.decision.destination.target();
        // Compares the row's app against the case, with no target and no app both empty.
        EXPECT_EQ(target ? std::optional(target->app) : std::nullopt, c.app);
        // Only the Ctrl+R then 2 case stores a rule.
        EXPECT_EQ(row.rememberedRule.has_value(), c.remembered);
    }
}

TEST(PickerPanel, LosingTheKeyboardAfterAChoiceChangesNothing)
{
    Desk d;
    d.show();
    EXPECT_TRUE(d.press(one));
    // After a pick the question is over, so losing the keyboard adds no clicked-away row and no
    // second launch.
    Q_EMIT d.picker.panel()->resignedKey();
    EXPECT_EQ(d.f.launcher.calls.size(), 1U);
    EXPECT_EQ(d.model.history().entries.size(), 1U);
}

TEST(PickerPanel, CtrlRRemembersOnlyWhereTheLinkHasASite)
{
    Desk d;
    // A mail link has no site to remember, so Ctrl+R is passed on and remember stays off.
    d.show("mailto:someone@example.com");
    EXPECT_FALSE(d.press(ctrlR));
    EXPECT_FALSE(d.picker.state().remember());

    d.show("https://www.example.com/a");
    // Ctrl+R toggles: on, off, on again after the third press.
    EXPECT_TRUE(d.press(ctrlR));
    EXPECT_TRUE(d.press(ctrlR));
    EXPECT_FALSE(d.picker.state().remember());
    EXPECT_TRUE(d.press(ctrlR));
    EXPECT_TRUE(d.picker.state().remember());
    const std::size_t rulesBefore = d.model.settings().rules.size();
    // Picking with remember on adds exactly one rule.
    EXPECT_TRUE(d.press(two));
    ASSERT_EQ(d.model.settings().rules.size(), rulesBefore + 1);
    const Rule &rule = d.model.settings().rules.back();
    ASSERT_EQ(rule.hosts.size(), 1U);
    EXPECT_EQ(rule.hosts.front().host, "example.com");
    // The rule sends the site to the second choice's app, the one `two` picked.
    EXPECT_EQ(rule.destination.target()->app, "org.mozilla.firefox");
    EXPECT_TRUE(d.model.history().entries.front().rememberedRule);
}

TEST(PickerPanel, KeysThatMatchNothingBeepAndOthersPassOn)
{
    Desk d;
    // No choices: every picking or moving key finds nothing to act on.
    d.choices.clear();
    d.show();
    for (const Press &key : {one, letterF, enter, tab, down}) {
        // Each of the five keys is swallowed and beeps, for five beeps in all.
        EXPECT_TRUE(d.press(key));
    }
    EXPECT_EQ(d.f.recorded->beeps, 5);
    // The comma is passed on without a beep.
    EXPECT_FALSE(d.press(comma));
    EXPECT_EQ(d.f.recorded->beeps, 5);
    EXPECT_TRUE(d.picker.waiting());

    // Once the panel no longer holds the keyboard, even Escape is passed on and the link keeps
    // waiting.
    d.picker.isKey = [] {
        return false;
    };
    EXPECT_FALSE(d.press(escape));
    EXPECT_TRUE(d.picker.waiting());
}

TEST(PickerPanel, ASecondLinkSendsTheWaitingOneWhereItWouldGoPausedSayingWhy)
{
    Desk d;
    d.show("https://first.example/a");
    // Focus moved and remember turned on for the first link, both left unconfirmed.
    d.press(right);
    d.press(ctrlR);
    // A second link while the first waits: the first goes to the web fallback at once.
    d.picker.show(d.request("https://second.example/b"), QPoint(600, 400));

    ASSERT_EQ(d.model.history().entries.size(), 1U);
    const LinkHistory::Entry &first = d.model.history().entries.front();
    EXPECT_EQ(first.link, "https://first.example/a");
    // routing is not paused: the reason names what happened
    EXPECT_EQ(first.decision.why, Why{Why::Unanswered{Why::Unanswered::Cause::nextLink}});
    EXPECT_EQ(first.decision.destination.target()->app, "org.mozilla.firefox");
    EXPECT_EQ(d.f.launcher.calls.size(), 1U);
    // the second link waits, asked afresh
    ASSERT_TRUE(d.picker.waiting());
    EXPECT_EQ(d.picker.waiting()->url, url("https://second.example/b"));
    EXPECT_EQ(d.picker.state().focus(), 0);
    // The second question starts afresh: focus back to 0, remember off, nothing chosen.
    EXPECT_FALSE(d.picker.state().remember());
    EXPECT_FALSE(d.picker.state().chosen());
}

TEST(PickerPanel, APickedTileIsMarkedWhileThePanelLeaves)
{
    Desk d;
    d.show();
    EXPECT_TRUE(d.press(two));
    // The chosen index is 1 and the panel stays visible while it leaves, showing the mark.
    EXPECT_EQ(d.picker.state().chosen(), 1);
    EXPECT_TRUE(d.picker.panel()->isVisible());
    EXPECT_TRUE(waitUntil([&] {
        return !d.picker.panel()->isVisible();
    }));
}

TEST(PickerPanel, ALinkDuringTheLeavingKeepsThePanelUp)
{
    Desk d;
    d.show();
    EXPECT_TRUE(d.press(two));
    // A new link during the leaving clears the mark and keeps the panel shown past leaveMs.
    d.show("https://second.example/");
    EXPECT_FALSE(d.picker.state().chosen());
    EXPECT_TRUE(waitPastLeaving());
    EXPECT_TRUE(d.picker.panel()->isVisible());
    EXPECT_TRUE(d.picker.waiting());
}

TEST(PickerPanel, AfterAChoiceWithATokenThePanelKeepsTheKeysUntilTheProgramTakesThem)
{
    struct Case {
        const char *name;
        std::string fresh; ///< what the compositor answers
        bool reduce;
        bool keysTaken; ///< the chosen program takes the keyboard while the panel waits
        bool handedOn = true; ///< the compositor gives an activated program the keyboard at all
    };
    const Case cases[] = {
        {"the program takes the keyboard", "wl-fresh", false, true},
        {"with reduced motion too", "wl-fresh", true, true},
        {"the program never comes", "wl-fresh", false, false},
        // sway marks the program as asking for attention: nothing to wait for
        {"a compositor that hands the keyboard on to no one", "wl-fresh", false, false, false},
        {"the same with reduced motion", "wl-fresh", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.reduce = c.reduce;
        bool key = true;
        d.picker.isKey = [&key] {
            return key;
        };
        // Asked for a token when a choice is made; it returns the same one for every case.
        d.picker.freshToken = [&c] {
            return c.fresh;
        };
        // Whether the desktop hands the keyboard to the program it activates; when not, there is
        // nothing to wait for.
        d.picker.activationTakesKeys = [&c] {
            return c.handedOn;
        };
        d.show();
        // The question is drawn only while the panel's PickerRoot child is visible.
        const auto shown = [&d] {
            const auto *root = d.picker.panel()->findChild<PickerRoot *>();
            return root != nullptr && root->isVisible();
        };
        ASSERT_TRUE(d.press(one));
        if (!c.handedOn) {
            // the panel leaves as after any choice, never kept mapped with nothing on it
            bool emptied = false;
            EXPECT_TRUE(waitUntil([&] {
                // Remembers any poll that saw the panel mapped with its root hidden, which must
                // never happen here.
                emptied = emptied || (d.picker.panel()->isVisible() && !shown());
                return !d.picker.panel()->isVisible();
            }));
            EXPECT_FALSE(emptied);
            EXPECT_FALSE(d.picker.waiting());
            continue;
        }
        // the token is honoured only while the panel has the keyboard: the panel stays past its leaving
        ASSERT_TRUE(waitPastLeaving());
        EXPECT_TRUE(d.picker.panel()->isVisible());
        // but shows nothing of the question it no longer asks
        EXPECT_FALSE(shown());
        if (c.keysTaken) {
            // (without the fade, to see the panel go at once)
            d.reduce = true;
            key = false;
            // The hook is reported as false first, then keysLost hides the panel straight away.
            d.picker.keysLost();
            EXPECT_FALSE(d.picker.panel()->isVisible());
        } else {
            // for a while only
            EXPECT_TRUE(waitUntil([&] {
                return !d.picker.panel()->isVisible();
            }));
        }
        EXPECT_FALSE(d.picker.waiting());
        // the next link's question is drawn whole
        d.show();
        EXPECT_TRUE(shown());
        d.picker.dismiss();
    }
}

TEST(PickerPanel, ReducedMotionHidesAtOnceWithoutTheMark)
{
    Desk d;
    d.reduce = true;
    d.show();
    EXPECT_TRUE(d.press(one));
    // Reduced motion skips the chosen mark and hides at once.
    EXPECT_FALSE(d.picker.state().chosen());
    EXPECT_FALSE(d.picker.panel()->isVisible());
}

TEST(PickerPanel, TheWholeCardGrowsAndFadesAsOne)
{
    using gantrix::PanelLayer;
    struct Case {
        const char *name;
        int growMs;
        int fadeInMs;
        bool escape; ///< the exit, held 60 ms in
        std::vector<std::string> moving;
    };
    const Case cases[] = {
        {"the grow's first frame, the fade done", 0, 180, false, {PanelLayer::growKey}},
        {"60 ms into the entrance", 60, 60, false, {PanelLayer::growKey, PanelLayer::fadeInKey}},
        {"60 ms into the exit after Escape", 2000, 180, true, {PanelLayer::fadeOutKey}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Motion stays on for this scope, so the grow and fade animations really run.
        const MotionTestSupport::LiveMotion live;
        Desk d;
        d.show();
        KeyPanel &panel = *d.picker.panel();
        // Holds each animation layer at the case's time; 2000 ms is past any grow and 180 ms ends
        // the fade in.
        PanelFrames::hold(panel, PanelLayer::growKey, c.growMs);
        PanelFrames::hold(panel, PanelLayer::fadeInKey, c.fadeInMs);
        if (c.escape) {
            ASSERT_TRUE(d.press(escape));
            // After Escape, only the fade out runs, held 60 ms into it.
            PanelFrames::hold(panel, PanelLayer::fadeOutKey, 60);
        }
        for (const std::string &key : c.moving) {
            EXPECT_TRUE(PanelLayer::of(&panel, false)->has(key)) << key << " runs";
        }
        EXPECT_TRUE(panel.isVisible());
        // tiles, texts and the switch sit inside the shrunken glass, faded with it, never over its edge
        EXPECT_EQ(PanelFrames::drawnAsItsLayer(panel), "");
    }
}

TEST(PickerPanel, AClickWithShiftHeldAsksForAPrivateWindow)
{
    Desk d;
    d.show();
    // Set after show: shiftHeld is read at the moment of the click.
    d.shift = true;
    PickerView *view = d.picker.root()->view();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tiles().size(), 3U);
    // A programmatic click carries no modifiers, so the private window comes from the shiftHeld
    // hook.
    view->tiles()[0]->click();
    const std::optional<Target> target = d.lastDecision()->destination.target();
    EXPECT_EQ(target->app, "com.google.Chrome");
    EXPECT_TRUE(target->privateWindow);
}

TEST(PickerPanel, AClickReadsShiftFromItsOwnEvent)
{
    struct Case {
        const char *label;
        Qt::KeyboardModifiers clicked;
        std::size_t tile;
        std::string app;
        bool privateWindow;
    };
    // the keyboard itself cannot be asked (Wayland): only the click tells
    const Case cases[] = {
        {"a plain click", Qt::NoModifier, 0, "com.google.Chrome", false},
        {"a click with Shift", Qt::ShiftModifier, 0, "com.google.Chrome", true},
        {"Shift with another modifier", Qt::ShiftModifier | Qt::ControlModifier, 1, "org.mozilla.firefox", true},
        {"Shift on a browser without private windows", Qt::ShiftModifier, 2, "otherweb", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Desk d;
        // Reduced motion, so each click finishes without waiting for an animation.
        d.reduce = true;
        d.show();
        PickerView *view = d.picker.root()->view();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->tiles().size(), 3U);
        // The Desk's shift stays false here, so any private window comes only from the click's own
        // modifiers.
        QTest::mouseClick(view->tiles()[c.tile], Qt::LeftButton, c.clicked);
        ASSERT_TRUE(d.lastDecision());
        const std::optional<Target> target = d.lastDecision()->destination.target();
        ASSERT_TRUE(target);
        EXPECT_EQ(target->app, c.app);
        EXPECT_EQ(target->privateWindow, c.privateWindow);
    }
}

TEST(PickerPanel, WithoutTheModelNothingShowsOrOpens)
{
    Desk d;
    d.show();
    // The model goes away after the panel shows: keys are still swallowed but nothing opens and
    // the link keeps waiting.
    d.picker.model = nullptr;
    EXPECT_TRUE(d.press(one));
    EXPECT_TRUE(d.picker.waiting());
    EXPECT_TRUE(d.f.launcher.calls.empty());
    d.picker.dismiss();
    // Showing with no model leaves nothing waiting.
    d.show("https://other.example/");
    EXPECT_FALSE(d.picker.waiting());
}

TEST(PickerPanel, IconsOnePerApplicationTheFirstWinning)
{
    Desk d;
    // Two profiles of one app, one other app and one uninstalled app: four choices, three distinct
    // app ids.
    d.choices = {choice("com.google.Chrome", "Work", "Profile 1"),
        choice("com.google.Chrome", "Home", "Profile 2"),
        choice("org.mozilla.firefox", "Firefox"),
        choice("not.installed", "Gone")};
    d.show();
    // Icons are keyed by app id, so the two profiles share one entry and the uninstalled app still
    // has its own.
    EXPECT_EQ(d.picker.state().icons.size(), 3U);
    EXPECT_FALSE(d.picker.state().icons.at("com.google.Chrome").isNull());
}

TEST(PickerPanel, PlacementTwelveBelowThePointerOrAboveNearTheBottom)
{
    const QRect area(0, 0, 1280, 800);
    const QSize size(400, 200);
    struct Case {
        const char *name;
        QPoint pointer;
        QRect frame;
        QPointF anchor;
    };
    const std::vector<Case> cases{
        {"centred 12 below", {640, 300}, {440, 312, 400, 200}, {0.5, 0}},
        {"above near the bottom edge", {640, 790}, {440, 578, 400, 200}, {0.5, 1}},
        {"8 inside the right edge", {1275, 300}, {872, 312, 400, 200}, {1, 0}},
        {"8 inside the left edge", {3, 300}, {8, 312, 400, 200}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PickerPanel::Placement placed = PickerPanel::place(size, c.pointer, area);
        EXPECT_EQ(placed.frame, c.frame);
        // The anchor's x follows the pointer's place across the frame, compared within 0.01.
        EXPECT_NEAR(placed.anchor.x(), c.anchor.x(), 0.01);
        EXPECT_EQ(placed.anchor.y(), c.anchor.y());
    }
    // a screen at the right of another, its panel kept on it
    const QRect right(1280, 100, 1920, 1080);
    // On a screen starting at x 1280, centring at 1290 gives 1090, so the card is pushed to 1288,
    // 8 inside that screen.
    const PickerPanel::Placement placed = PickerPanel::place(size, {1290, 300}, right);
    EXPECT_EQ(placed.frame.topLeft(), QPoint(1288, 312));
}

TEST(PickerPanel, TheAreaIsThatOfTheScreenUnderThePointer)
{
    // Each pair is a screen's full geometry and its available area.
    const std::vector<std::pair<QRect, QRect>> screens{
        {QRect(0, 0, 1280, 800), QRect(0, 32, 1280, 768)},
        {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1040)},
    };
    // A pointer inside the second screen gets that screen's available area, whatever fallback is
    // passed.
    EXPECT_EQ(PickerPanel::area({1500, 10}, screens, QRect(0, 32, 1280, 768), {400, 200}), screens[1].second);
    EXPECT_EQ(PickerPanel::area({100, 10}, screens, std::nullopt, {400, 200}), screens[0].second);
    // A pointer on no screen gets the fallback area passed in.
    EXPECT_EQ(PickerPanel::area({-50, 10}, screens, QRect(0, 32, 1280, 768), {400, 200}), QRect(0, 32, 1280, 768));
    // No screens and no fallback: a rectangle at the origin the size of the panel.
    EXPECT_EQ(PickerPanel::area({-50, 10}, {}, std::nullopt, {400, 200}), QRect(0, 0, 400, 200));
}

TEST(PickerPanel, ShowPutsTheCardUnderThePointer)
{
    Desk d;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint pointer = available.center();
    d.picker.show(d.request("https://www.example.com/"), pointer);
    const QRect frame = d.picker.panel()->geometry();
    // The window takes the picker's own size, at least the root's minimum width.
    EXPECT_EQ(frame.size(), d.picker.size());
    EXPECT_GE(frame.width(), PickerRoot::minimumWidth);
    EXPECT_EQ(frame.top(), pointer.y() + 12);
    // Centred on the pointer within one pixel, allowing for rounding when the width is odd.
    EXPECT_LE(std::abs(frame.center().x() - pointer.x()), 1);
    EXPECT_TRUE(d.picker.panel()->isVisible());
    // window lists and screen readers name it from the text table, after the program
    EXPECT_EQ(d.picker.panel()->windowTitle().toStdString(), Words::pickerTitle(d.model.context().product().name));
    EXPECT_EQ(d.picker.panel()->windowTitle().toStdString(), "Brantle Picker");
}

TEST(PickerPanel, ADismissedPanelGivesBackItsWindowAndComesBackWhole)
{
    Desk d;
    // Reduced motion, so the panel hides at once after Escape.
    d.reduce = true;
    d.show();
    ASSERT_NE(d.picker.panel()->windowHandle(), nullptr);
    EXPECT_TRUE(d.press(escape));
    // Hidden after Escape, the panel gives up its native window; the loop polls until the handle
    // is gone.
    EXPECT_TRUE(waitUntil([&] {
        return d.picker.panel()->windowHandle() == nullptr;
    })) << "the hidden panel still holds its native window and backing store";

    const QPoint pointer = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Showing again creates a new native window placed by the same 12-below rule, and keys still
    // pick.
    d.picker.show(d.request("https://www.example.com/b"), pointer);
    EXPECT_TRUE(d.picker.panel()->isVisible());
    EXPECT_NE(d.picker.panel()->windowHandle(), nullptr);
    EXPECT_EQ(d.picker.panel()->geometry().top(), pointer.y() + 12);
    EXPECT_TRUE(d.press(one));
    ASSERT_EQ(d.f.launcher.calls.size(), 1U);
}

TEST(PickerPanel, ABrowserBroughtForwardGetsAFreshTokenOfTheChoice)
{
    struct Case {
        const char *name;
        std::string fresh; ///< what the compositor answers
        bool background;
        std::vector<platform::Activation> handed;
    };
    const std::vector<Case> cases{
        {"the compositor gives a token", "wl-fresh-1", false, {platform::Activation{"wl-fresh-1", {}}}},
        {"no token where the session gives none", "", false, {platform::Activation{}}},
        {"a token that could forge an environment entry", "bad\ntoken", false, {platform::Activation{}}},
        {"a background opening gets none", "wl-fresh-2", true, {platform::Activation{}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        int asked = 0;
        // Counts calls, so the test can check that the token is asked for only when a choice is
        // made.
        d.picker.freshToken = [&] {
            ++asked;
            return c.fresh;
        };
        // A background target gets no token even when the compositor offers one.
        d.choices.front().target.background = c.background;
        d.show();
        EXPECT_EQ(asked, 0) << "asked only when a choice is made";
        ASSERT_TRUE(d.press(one));
        EXPECT_EQ(asked, 1);
        // One Activation per launch, carrying the fresh token only when it passes those checks.
        EXPECT_EQ(d.f.launcher.activations, c.handed);
    }
}
