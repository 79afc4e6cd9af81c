// The lost-default notice and the window asking for control of other programs' menus.
#include "Brantle/notices/LostDefaultView.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "Brantle/notices/AccessView.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/flow/PermissionStep.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "Platform/Accessibility.h"
#include "testsupport/NativeKeys.h"

using namespace brantle;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;

namespace
{

constexpr const char *self = "com.gantrix.Brantle";

// The cases show that the program holding either scheme is named when the other scheme is still
// ours, while an unset scheme, or only one scheme set and that to ours, gives the generic title.
TEST(LostDefaultTitle, NamesTheProgramThatTookOver)
{
    Words::Names names;
    // Only the Fast id gets a display name; any other id comes back unchanged.
    names.app = [](const std::string &id) {
        return id == "org.example.Fast" ? std::string("Fast Browser") : id;
    };
    // An empty optional means no default program is set for that scheme.
    struct Case {
        std::optional<std::string> http;
        std::optional<std::string> https;
        const char *title;
    };
    const Case cases[] = {
        {"org.example.Fast", self, "Fast Browser took over web links"},
        {self, "org.example.Fast", "Fast Browser took over web links"},
        {std::nullopt, std::nullopt, "Another app took over web links"},
        {self, std::nullopt, "Another app took over web links"},
    };
    for (const Case &c : cases) {
        // Each failure is labelled with the expected title, so the failing case can be told apart.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LostDefaultView::title(DefaultStatus{c.http, c.https, self}, names), c.title);
    }
}

// Both schemes start out pointing at Fast's desktop entry, so every model built here begins with
// Brantle not being the default.
class NoticeOnModel : public ::testing::Test
{
protected:
    NoticeOnModel()
    {
        fx.addApp(ModelFixture::selfID, "Brantle");
        fx.addApp("org.example.Fast", "Fast Browser");
        fx.registry.defaults = {{"http", "org.example.Fast.desktop"}, {"https", "org.example.Fast.desktop"}};
    }

    BrantleModel &model(DebugOptions debug = {})
    {
        // The recording hook logs each request in calls and obeys its refuseWith and holdAnswers
        // switches, which the tests below set.
        return fx.makeModel(std::move(debug), apptest::recordingCalls(calls, fx));
    }

    ModelFixture fx;
    std::shared_ptr<apptest::Calls> calls = std::make_shared<apptest::Calls>();
    int closes = 0;
    // Tests read closes to see whether, and how often, a view closed itself.
    std::function<void()> close = [this] {
        ++closes;
    };
};

TEST_F(NoticeOnModel, TheNoticeAndTheAccessWindowDrawInTheApplicationsAccent)
{
    BrantleModel &m = model();
    const std::string brantle = gantrix::Accent(m.context().accent()).name;
    // Without this check the two accent comparisons below could pass just because both sides use
    // the standard accent.
    ASSERT_NE(brantle, gantrix::Accent(gantrix::AccentPair::standard()).name);
    LostDefaultView notice(m, close);
    EXPECT_EQ(gantrix::ViewEnv::of(&notice).accent.name, brantle);
    AccessView access(m, close, [] {
        return false;
    });
    EXPECT_EQ(gantrix::ViewEnv::of(&access).accent.name, brantle);
}

TEST_F(NoticeOnModel, ReturnAsksAgainAndEscapeOnlyCloses)
{
    BrantleModel &m = model();
    LostDefaultView view(m, close);
    EXPECT_EQ(view.titleLabel()->text().toStdString(), "Fast Browser took over web links");
    EXPECT_EQ(view.detailLabel()->text().toStdString(),
        "Links now skip Brantle. Ask again to send them through your rules.");
    // Focus sits on the checkbox, so both keys below are handled by the window whichever control
    // has focus.
    view.dontSayAgain()->setFocus();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(calls->setHandler.empty());

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(closes, 2);
    // Two requests are made, one for http and one for https.
    EXPECT_EQ(calls->setHandler.size(), 2U);
    EXPECT_TRUE(m.status().isBrantle());
}

TEST_F(NoticeOnModel, ARefusedChangeStaysOpenAndSaysWhy)
{
    BrantleModel &m = model();
    LostDefaultView view(m, close);
    // With refuseWith set, each request is refused with that reason, which the detail label then
    // quotes.
    calls->refuseWith = "a test run";
    view.askAgainButton()->click();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(view.detailLabel()->text().toStdString(), "not asked: a test run never changes a default app");

    // asked again once the desktop lets it: the window closes
    calls->refuseWith.reset();
    view.askAgainButton()->click();
    EXPECT_TRUE(m.status().isBrantle());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(view.detailLabel()->text().toStdString(),
        "Links now skip Brantle. Ask again to send them through your rules.");
}

TEST_F(NoticeOnModel, AnAnswerThatComesLaterClosesTheWindowThen)
{
    BrantleModel &m = model();
    LostDefaultView view(m, close);
    // Answers are queued in held instead of being given at once, so the view must wait for them.
    calls->holdAnswers = true;
    // Keypad Enter is treated the same as Return.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(closes, 0);
    // http, then https, each answered in turn
    while (!calls->held.empty()) {
        const auto answer = calls->held.front();
        // Each queued answer is taken off the front before it runs, which keeps the replies in
        // request order; closes stays at zero until the queue is empty.
        calls->held.erase(calls->held.begin());
        answer();
    }
    EXPECT_TRUE(m.status().isBrantle());
    EXPECT_EQ(closes, 1);
}

TEST_F(NoticeOnModel, DontSayAgainTakesEffectAtOnce)
{
    BrantleModel &m = model();
    LostDefaultView view(m, close);
    EXPECT_FALSE(view.dontSayAgain()->isChecked());
    // Clicking the box turns the setting off straight away, before the window is closed.
    view.dontSayAgain()->click();
    EXPECT_FALSE(m.settings().noticeLostDefault);
    view.notNowButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(calls->setHandler.empty());
    EXPECT_FALSE(m.settings().noticeLostDefault);
}

TEST_F(NoticeOnModel, AccessShowsOnlyWhatTheCheckFinds)
{
    BrantleModel &m = model();
    bool trusted = false;
    // The lambda stands in for the system check, and trusted flips its answer.
    AccessView view(m, close, [&trusted] {
        return trusted;
    });
    EXPECT_FALSE(view.step().granted());
    EXPECT_EQ(view.step().content().title, "Let Brantle use a browser's File menu");

    // switched on while the window is open: the model hears of it at once, the window stays
    trusted = true;
    // The change signal makes the view run the check again; waitUntil keeps polling because the
    // model may learn of the change later.
    Q_EMIT platform::accessibilityNotices().changed();
    EXPECT_TRUE(waitUntil([&] {
        return m.accessGranted();
    }));
    EXPECT_TRUE(view.step().granted());
    EXPECT_EQ(closes, 0);

    // off again, then Done: the model learns it is off and the window closes
    trusted = false;
    // Done runs the check once more, so the model stores the fresh false before the window closes.
    view.doneButton()->click();
    EXPECT_FALSE(m.accessGranted());
    EXPECT_EQ(closes, 1);
}

TEST_F(NoticeOnModel, ReturnOnDoneIsDoneAndElsewhereOpensTheSettings)
{
    BrantleModel &m = model();
    AccessView view(m, close, [] {
        return false;
    });
    int opened = 0;
    QObject::connect(view.step().openButton(), &QAbstractButton::clicked, [&opened] {
        ++opened;
    });
    // the window's Return (no button has the keys) opens the settings; Done with the keys takes its own
    testsupport::showWithKeys(view, nullptr);
    testsupport::tapNativeKey({});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closes, 0);
    view.doneButton()->setFocus();
    testsupport::tapNativeKey({});
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(NoticeOnModel, APretendedGrantIsStoredWithoutAsking)
{
    DebugOptions debug;
    // With pretendAccess set, the step counts as granted without ever calling the check.
    debug.pretendAccess = true;
    BrantleModel &m = model(debug);
    int checks = 0;
    AccessView view(m, close, [&checks] {
        ++checks;
        return false;
    });
    EXPECT_TRUE(view.step().granted());
    // The count is taken after construction, so any check made by Done would show as a difference.
    const int before = checks;
    view.doneButton()->click();
    EXPECT_TRUE(m.accessGranted());
    EXPECT_EQ(checks, before);
    EXPECT_EQ(closes, 1);
}

} // namespace
