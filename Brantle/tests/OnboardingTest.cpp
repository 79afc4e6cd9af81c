// The first-run window: its steps and buttons, the pages over the real model, and how the shell ends it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/onboarding/OnboardingFlow.h"
#include "Brantle/onboarding/OnboardingPages.h"
#include "Brantle/onboarding/OnboardingPieces.h"
#include "Brantle/onboarding/OnboardingView.h"
#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsOnboarding.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/flow/StepDots.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "Platform/HeldKeys.h"
#include "Platform/QtText.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;
using Move = OnboardingFlow::Move;
using Outcome = gantrix::Onboarding::Outcome;

namespace
{

using platform::qs;

// Built by a call rather than braces in a table: GCC at -O2 takes a braced optional inside a table's rows for unset
// on the path that unwinds it.
Fallback fallback(bool showPicker, std::optional<Target> app = std::nullopt)
{
    return Fallback{showPicker, std::move(app)};
}

Target alone(const std::string &app, std::optional<std::string> profile = std::nullopt)
{
    return Target{app, std::move(profile), false, false};
}

// A real model over a fake desktop with browsers installed; this program is the default browser or not.
struct Desktop {
    ModelFixture fx;
    BrantleModel *model = nullptr;

    explicit Desktop(std::vector<std::pair<std::string, std::string>> browsers = {{"firefox", "Firefox"},
                         {"google-chrome", "Chrome"}},
        bool isDefault = false)
    {
        for (const auto &[id, name] : browsers) {
            fx.addApp(id, name);
        }
        fx.addApp(ModelFixture::selfID, "Brantle");
        setDefault(isDefault);
        model = &fx.makeModel();
    }

    void setDefault(bool isDefault)
    {
        const std::string handler = isDefault ? std::string(ModelFixture::selfID) + ".desktop" : "firefox.desktop";
        fx.registry.defaults = {{"http", handler}, {"https", handler}};
    }

    std::vector<AppInfo> visible() const { return Browsers::visible(model->apps(), model->settings().browsers); }
};

// The view in a shown window, recording what it tells the shell.
struct Window {
    std::vector<std::pair<bool, bool>> finished;
    std::vector<bool> chosen;
    QWidget frame;
    OnboardingView *view;

    explicit Window(BrantleModel &model)
    {
        view = new OnboardingView(
            model,
            [this](bool openAtLogin, bool openSettings) {
                finished.emplace_back(openAtLogin, openSettings);
            },
            [this](bool openAtLogin) {
                chosen.push_back(openAtLogin);
            },
            &frame);
        frame.resize(600, 560);
        view->resize(600, 560);
        frame.show();
        QCoreApplication::processEvents();
    }

    template<class T>
    T *find(const char *name) const
    {
        return view->page() ? view->page()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    void goTo(std::int64_t step)
    {
        while (view->flow().step < step) {
            view->press(Move::main);
        }
    }

    // a key pressed where the window's focus is, travelling up as unused keys do
    void key(int key)
    {
        QWidget *target = QApplication::focusWidget() && frame.isAncestorOf(QApplication::focusWidget())
            ? QApplication::focusWidget()
            : &frame;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
};

} // namespace

TEST(OnboardingFlow, StepsButtonsAndMoves)
{
    struct Case {
        std::int64_t step;
        bool isDefault;
        Move move;
        bool back; ///< Back shows on this step
        std::string text; ///< the main button's text on this step
        std::int64_t after;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {0, false, Move::main, false, Words::next(), 1, Outcome::moved},
        {0, false, Move::back, false, Words::next(), 0, Outcome::moved},
        {1, false, Move::main, true, Words::later(), 2, Outcome::moved},
        {1, true, Move::main, true, Words::next(), 2, Outcome::moved},
        {1, false, Move::back, true, Words::later(), 0, Outcome::moved},
        {2, false, Move::main, true, Words::next(), 3, Outcome::moved},
        {2, true, Move::back, true, Words::next(), 1, Outcome::moved},
        {3, false, Move::main, true, Words::done(), 3, Outcome::finished},
        {3, true, Move::back, true, Words::done(), 2, Outcome::moved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + (c.move == Move::main ? " main" : " back")
            + (c.isDefault ? " default" : ""));
        gantrix::Onboarding flow(OnboardingFlow::steps);
        flow.step = c.step;
        EXPECT_EQ(OnboardingFlow::showsBack(flow), c.back);
        EXPECT_EQ(OnboardingFlow::mainButtonText(flow, c.isDefault), c.text);
        EXPECT_EQ(OnboardingFlow::apply(flow, c.move), c.outcome);
        EXPECT_EQ(flow.step, c.after);
    }
    EXPECT_EQ(OnboardingFlow::page(0), OnboardingFlow::Page::welcome);
    EXPECT_EQ(OnboardingFlow::page(1), OnboardingFlow::Page::defaultBrowser);
    EXPECT_EQ(OnboardingFlow::page(2), OnboardingFlow::Page::noRule);
    EXPECT_EQ(OnboardingFlow::page(7), OnboardingFlow::Page::lastStep);
}

TEST(OnboardingFlow, DefaultBrowserNeedsBothWebSchemes)
{
    struct Case {
        std::optional<std::string> http;
        std::optional<std::string> https;
        bool expected;
    };
    const std::string self = ModelFixture::selfID;
    const std::vector<Case> cases{
        {self, self, true},
        {self, std::nullopt, false},
        {std::nullopt, self, false},
        {self, "org.mozilla.firefox", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OnboardingFlow::isDefaultBrowser(DefaultStatus{c.http, c.https, self}), c.expected);
    }
}

TEST(OnboardingFlow, WebFallbackChoices)
{
    const std::vector<AppInfo> visible{{"org.mozilla.firefox", "Firefox", "/f"}, {"com.google.Chrome", "Chrome", "/c"}};
    BrantleSettings settings;
    settings.fallbacks.erase("web");
    EXPECT_EQ(OnboardingFlow::webFallback(settings), (Fallback{true, std::nullopt}));

    struct Case {
        const char *label;
        Fallback before;
        std::vector<AppInfo> visible;
        Fallback browser; ///< after the browser card
        Fallback picker; ///< after the picker card
        std::string chip; ///< the chip shown as chosen
    };
    const std::vector<Case> cases{
        {"no app: the first visible browser",
            fallback(true),
            visible,
            fallback(false, alone("org.mozilla.firefox")),
            fallback(true),
            "org.mozilla.firefox"},
        {"a stored app keeps its profile",
            fallback(true, alone("com.google.Chrome", "Profile 1")),
            visible,
            fallback(false, alone("com.google.Chrome", "Profile 1")),
            fallback(true, alone("com.google.Chrome", "Profile 1")),
            "com.google.Chrome"},
        {"no browser at all", fallback(true), {}, fallback(false), fallback(true), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OnboardingFlow::chooseBrowser(c.before, c.visible), c.browser);
        EXPECT_EQ(OnboardingFlow::choosePicker(c.before), c.picker);
        // the picker card keeps what the browser card chose
        EXPECT_EQ(OnboardingFlow::choosePicker(c.browser).app, c.browser.app);
        EXPECT_EQ(OnboardingFlow::chipSelection(c.before, c.visible), c.chip);
    }
    EXPECT_EQ(OnboardingFlow::chooseChip("com.google.Chrome"), (Fallback{false, alone("com.google.Chrome")}));
}

TEST(OnboardingView, WalksTheStepsWithTheirButtonsAndKeys)
{
    Desktop d;
    Window w(*d.model);
    OnboardingView &view = *w.view;
    struct Expect {
        const char *page;
        bool back;
        std::string text;
    };
    const std::vector<Expect> steps{
        {"welcome", false, Words::next()},
        {"default browser", true, Words::later()},
        {"no rule", true, Words::next()},
        {"last step", true, Words::done()},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].page);
        EXPECT_EQ(view.flow().step, static_cast<std::int64_t>(i));
        EXPECT_EQ(view.page()->objectName(), QString::fromLatin1(steps[i].page));
        EXPECT_EQ(view.backButton().isVisible(), steps[i].back);
        EXPECT_EQ(view.mainButton().text(), qs(steps[i].text));
        EXPECT_EQ(view.dots().current(), static_cast<int>(i));
        // Escape never closes the window nor moves
        w.key(Qt::Key_Escape);
        EXPECT_TRUE(w.frame.isVisible());
        EXPECT_EQ(view.flow().step, static_cast<std::int64_t>(i));
        // Return presses the main button
        w.key(Qt::Key_Return);
    }
    EXPECT_EQ(view.flow().step, 3);
    // opening at login stays off unless turned on
    EXPECT_EQ(w.finished, (std::vector<std::pair<bool, bool>>{{false, false}}));

    // Back goes one step back at a time
    view.backButton().click();
    EXPECT_EQ(view.flow().step, 2);
    view.backButton().click();
    view.backButton().click();
    EXPECT_EQ(view.flow().step, 0);
    EXPECT_FALSE(view.backButton().isVisible());
}

TEST(OnboardingView, DefaultPageFollowsTheSystemWithoutAClick)
{
    Desktop d;
    Window w(*d.model);
    EXPECT_FALSE(w.view->refreshing());
    w.goTo(1);
    EXPECT_TRUE(w.view->refreshing());
    EXPECT_EQ(w.view->mainButton().text(), qs(Words::later()));
    // the user confirms elsewhere; the page reads it again by itself
    d.setDefault(true);
    ASSERT_TRUE(waitUntil(
        [&] {
            return w.view->mainButton().text() == qs(Words::next());
        },
        std::chrono::seconds(5)));
    // Next and Later both go on; the reading stops with the page
    w.view->press(Move::main);
    EXPECT_EQ(w.view->flow().step, 2);
    EXPECT_FALSE(w.view->refreshing());
    w.view->press(Move::back);
    EXPECT_TRUE(w.view->refreshing());
    w.frame.hide();
    EXPECT_FALSE(w.view->refreshing());
}

TEST(OnboardingView, EveryFallbackChipCanBeSeenOnTheFixedPage)
{
    // a widget shown whole, once the page brought it into view where it scrolls
    const auto seen = [](QWidget *widget) {
        for (QWidget *above = widget->parentWidget(); above != nullptr; above = above->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(above)) {
                scroll->ensureWidgetVisible(widget, 0, 0);
            }
        }
        QCoreApplication::processEvents();
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    };
    for (const int count : {4, 12}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<std::string, std::string>> browsers;
        for (int i = 1; i <= count; ++i) {
            browsers.emplace_back("org.example.Browser" + std::to_string(i), "Example Browser " + std::to_string(i));
        }
        Desktop d(browsers, true);
        Window w(*d.model);
        w.goTo(2);
        auto *page = w.view->findChild<NoRulePage *>();
        ASSERT_NE(page, nullptr);
        page->browserCard().click();
        QCoreApplication::processEvents();
        ASSERT_NE(page->chips(), nullptr);
        ASSERT_EQ(page->chips()->count(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(seen(page->chips()->chip(i))) << i;
        }
        EXPECT_TRUE(seen(w.find<QLabel>("browsers found")));
        // the window keeps its size
        EXPECT_EQ(w.view->size(), QSize(600, 560));
    }
}

TEST(OnboardingView, OpenAtLoginAndTheWaysToFinish)
{
    struct Case {
        const char *label;
        int flips; ///< presses of the switch on the last page
        bool profiles; ///< ends with Set Up Profiles instead of Done
        std::vector<bool> chosen;
        std::pair<bool, bool> finished;
    };
    const std::vector<Case> cases{
        {"Done, switch left off", 0, false, {}, {false, false}},
        {"Done, switch turned on", 1, false, {true}, {true, false}},
        {"Done, switch turned on and off again", 2, false, {true, false}, {false, false}},
        {"Set Up Profiles, switch left off", 0, true, {}, {false, true}},
        {"Set Up Profiles, switch turned on", 1, true, {true}, {true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Desktop d;
        Window w(*d.model);
        w.goTo(3);
        // the last page appearing is no choice: only a change of the switch is told
        EXPECT_TRUE(w.chosen.empty());
        auto *toggle = w.find<gantrix::GlowSwitch>("open at login");
        ASSERT_NE(toggle, nullptr);
        EXPECT_FALSE(toggle->isChecked());
        for (int i = 0; i < c.flips; ++i) {
            toggle->click();
        }
        const bool wish = c.flips % 2 == 1;
        // the page made afresh shows the wish as last set, and showing it again tells nothing
        w.view->press(Move::back);
        w.view->press(Move::main);
        EXPECT_EQ(w.find<gantrix::GlowSwitch>("open at login")->isChecked(), wish);
        if (c.profiles) {
            w.find<gantrix::PillButton>("set up profiles")->click();
        } else {
            w.view->mainButton().click();
        }
        EXPECT_EQ(w.chosen, c.chosen);
        ASSERT_EQ(w.finished.size(), 1U);
        EXPECT_EQ(w.finished.front(), c.finished);
        EXPECT_EQ(w.view->openAtLogin(), wish);
    }
}

TEST(OnboardingView, NoRulePageStoresTheWebFallback)
{
    Desktop d({{"firefox", "Firefox"}, {"google-chrome", "Chrome"}, {"brave-browser", "Brave"}});
    d.model->editSettings([](BrantleSettings &settings) {
        settings.fallbacks.erase("web");
    });
    Window w(*d.model);
    w.goTo(2);
    auto *page = qobject_cast<NoRulePage *>(w.view->page());
    ASSERT_NE(page, nullptr);
    const std::vector<AppInfo> visible = d.visible();
    ASSERT_EQ(visible.size(), 3U);
    const auto web = [&] {
        return OnboardingFlow::webFallback(d.model->settings());
    };

    EXPECT_TRUE(page->pickerCard().chosen());
    EXPECT_FALSE(page->browserCard().chosen());
    EXPECT_EQ(page->chips(), nullptr);
    EXPECT_EQ(page->countText(), qs(Words::browsersFound(3)));

    // the browser card stores the first visible browser alone
    page->browserCard().click();
    EXPECT_EQ(web(), (Fallback{false, alone(visible[0].id)}));
    EXPECT_TRUE(page->browserCard().chosen());
    ASSERT_NE(page->chips(), nullptr);
    EXPECT_EQ(page->chips()->count(), 3);
    EXPECT_EQ(page->chips()->selectedIndex(), 0);

    // a chip picks another browser
    page->chips()->choose(2);
    EXPECT_EQ(web(), (Fallback{false, alone(visible[2].id)}));
    EXPECT_EQ(page->chips()->selectedIndex(), 2);

    // the picker card keeps that browser stored; the browser card shows it again
    page->pickerCard().click();
    EXPECT_EQ(web(), (Fallback{true, alone(visible[2].id)}));
    EXPECT_EQ(page->chips(), nullptr);
    page->browserCard().click();
    EXPECT_EQ(page->chips()->selectedIndex(), 2);

    // Back and Next make the page afresh from the settings
    w.view->press(Move::back);
    w.view->press(Move::main);
    page = qobject_cast<NoRulePage *>(w.view->page());
    EXPECT_TRUE(page->browserCard().chosen());
    EXPECT_EQ(page->chips()->selectedIndex(), 2);

    // a profile chosen elsewhere stays with the browser card and goes with a chip
    d.model->editSettings([&](BrantleSettings &settings) {
        settings.fallbacks["web"] = Fallback{true, alone(visible[1].id, "Profile 2")};
    });
    page->browserCard().click();
    EXPECT_EQ(web(), (Fallback{false, alone(visible[1].id, "Profile 2")}));
    page->chips()->choose(1);
    EXPECT_EQ(web(), (Fallback{false, alone(visible[1].id)}));
}

TEST(OnboardingView, ManyBrowsersKeepTheirChipsOnOneRowThatScrollsWithinThePage)
{
    Desktop d({{"firefox", "Firefox"},
        {"google-chrome", "Google Chrome"},
        {"brave-browser", "Brave Web Browser"},
        {"chromium", "Chromium Web Browser"},
        {"microsoft-edge", "Microsoft Edge"},
        {"vivaldi-stable", "Vivaldi"},
        {"opera", "Opera"}});
    Window w(*d.model);
    w.goTo(2);
    auto *page = qobject_cast<NoRulePage *>(w.view->page());
    ASSERT_NE(page, nullptr);
    page->browserCard().click();
    ASSERT_NE(page->chips(), nullptr);
    // the page lays the new chips out in turns of the event loop
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const gantrix::ChipPicker *chips = page->chips();
    ASSERT_EQ(chips->count(), 7);
    // one row at its own size, wider than the page: the row scrolls sideways within the page
    EXPECT_EQ(chips->size(), chips->sizeHint());
    EXPECT_GT(chips->width(), page->width());
    const QWidget *row = chips->parentWidget();
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->mapTo(page, QPoint(row->width(), 0)).x(), page->width());
    // every chip can be reached: the keyboard's chip comes into view
    w.frame.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&w] {
        return w.frame.isActiveWindow();
    }));
    for (int i : {chips->count() - 1, 0}) {
        SCOPED_TRACE(i);
        QWidget *chip = chips->chip(i);
        EXPECT_EQ(chip->y(), chips->chip(0)->y());
        chip->setFocus(Qt::TabFocusReason);
        const QRect shown(chip->mapTo(row, QPoint(0, 0)), chip->size());
        EXPECT_TRUE(row->rect().contains(shown)) << "the focused chip whole in view";
    }
}

TEST(OnboardingView, IllustrationShowsAtMostThreeBrowsers)
{
    Desktop d({{"firefox", "Firefox Developer Edition with a Long Name"},
        {"google-chrome", "Chrome"},
        {"brave-browser", "Brave"},
        {"vivaldi-stable", "Vivaldi"},
        {"chromium", "Chromium"}});
    Window w(*d.model);
    auto *illustration = w.view->page()->findChild<SplitIllustration *>();
    ASSERT_NE(illustration, nullptr);
    const std::vector<AppInfo> visible = d.visible();
    ASSERT_EQ(visible.size(), 5U);
    EXPECT_EQ(illustration->browsers(), std::vector<AppInfo>(visible.begin(), visible.begin() + 3));
    // every row is 190 wide, however long a name (it is elided on its one line)
    ASSERT_EQ(illustration->rows().size(), 3U);
    for (const QRectF &row : illustration->rows()) {
        EXPECT_EQ(row.width(), 190);
    }
    // the drawing follows the browsers the user hides
    d.model->editSettings([&](BrantleSettings &settings) {
        settings.browsers.hidden = {visible[0].id, visible[1].id, visible[2].id, visible[3].id};
    });
    EXPECT_EQ(illustration->browsers(), std::vector<AppInfo>{visible[4]});
    w.goTo(2);
    auto *page = qobject_cast<NoRulePage *>(w.view->page());
    EXPECT_EQ(page->countText(), qs(Words::browsersFound(1)));
    // every visible browser has its chip, however many there are
    d.model->editSettings([](BrantleSettings &settings) {
        settings.browsers.hidden.clear();
    });
    page->browserCard().click();
    ASSERT_NE(page->chips(), nullptr);
    EXPECT_EQ(page->chips()->count(), 5);
    EXPECT_EQ(page->countText(), qs(Words::browsersFound(5)));
}

TEST(OnboardingView, PageChangesFollowReducedMotion)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        Desktop d;
        Window w(*d.model);
        gantrix::ViewEnv::setReduceMotionOverride(&w.frame, reduced);
        w.view->press(Move::main);
        ASSERT_TRUE(w.view->pageAnimation().has_value());
        EXPECT_EQ(*w.view->pageAnimation(), gantrix::Motion::spring(reduced));
    }
}

TEST(OnboardingShell, TheFirstRunWindowCannotBeMaximisedAndHearsTheMenus)
{
    AppHarness h;
    AppDelegate &delegate = h.delegate();
    delegate.didFinishLaunching();
    ASSERT_TRUE(delegate.onboarding().isVisible());
    QWidget *window = delegate.onboarding().window();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // the menus made at launch: Ctrl+, opens the settings from here
    ASSERT_NE(delegate.menu(), nullptr);
    EXPECT_TRUE(gantrix::ShortcutRouter::of(window)->dispatch(QKeySequence(QStringLiteral("Ctrl+,"))));
    ASSERT_NE(delegate.settings(), nullptr);
    EXPECT_TRUE(delegate.settings()->glass().isVisible());
}

TEST(OnboardingShell, ClosingEndsOnboardingWithTheSwitchAsLastSet)
{
    using Status = gantrix::LoginItem::Status;
    struct Case {
        const char *label;
        std::int64_t reach; ///< the furthest step shown before closing
        bool flipOn;
        std::vector<bool> setLogin;
    };
    const std::vector<Case> cases{
        {"closed on the default page: nothing written", 1, false, {}},
        {"closed after seeing the switch off: nothing written", 3, false, {}},
        {"closed after turning the switch on", 3, true, {true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.calls->loginStatus = Status::off;
        AppDelegate &delegate = h.delegate();
        delegate.didFinishLaunching();
        ASSERT_TRUE(delegate.onboarding().isVisible());
        auto *view = delegate.onboarding().window()->findChild<OnboardingView *>();
        ASSERT_NE(view, nullptr);
        while (view->flow().step < c.reach) {
            view->press(Move::main);
        }
        if (c.flipOn) {
            view->page()->findChild<gantrix::GlowSwitch *>(QStringLiteral("open at login"))->click();
        }
        // going back does not take the choice away
        view->press(Move::back);
        delegate.onboarding().window()->close();
        EXPECT_TRUE(h.model().settings().onboarded);
        EXPECT_EQ(h.calls->setLogin, c.setLogin);
    }
}

TEST(OnboardingShell, SetUpProfilesOpensTheBrowsersSettings)
{
    AppHarness h;
    AppDelegate &delegate = h.delegate();
    delegate.didFinishLaunching();
    auto *view = delegate.onboarding().window()->findChild<OnboardingView *>();
    ASSERT_NE(view, nullptr);
    while (view->flow().step < 3) {
        view->press(Move::main);
    }
    view->page()->findChild<gantrix::PillButton *>(QStringLiteral("set up profiles"))->click();
    EXPECT_TRUE(h.model().settings().onboarded);
    EXPECT_FALSE(delegate.onboarding().isVisible());
    ASSERT_NE(delegate.settings(), nullptr);
    EXPECT_EQ(delegate.settings()->nav().tab(), AppDelegate::SettingsTab::browsers);
    // the switch was left off, as it starts: no login item
    EXPECT_TRUE(h.calls->setLogin.empty());
}

TEST(OnboardingShell, MakeDefaultActsThroughTheModelAndHandsReturnOn)
{
    AppHarness h;
    h.fx.addApp("firefox", "Firefox");
    h.fx.addApp(ModelFixture::selfID, "Brantle");
    h.fx.registry.defaults = {{"http", "firefox.desktop"}, {"https", "firefox.desktop"}};
    AppDelegate &delegate = h.delegate();
    delegate.didFinishLaunching();
    auto *view = delegate.onboarding().window()->findChild<OnboardingView *>();
    ASSERT_NE(view, nullptr);
    view->press(Move::main);
    auto *card = view->page()->findChild<DefaultCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->compact());
    ASSERT_EQ(card->face().action, DefaultCardFace::Action::makeDefault);
    card->button()->setFocus();
    ASSERT_EQ(view->window()->focusWidget(), card->button());
    card->button()->click();
    ASSERT_TRUE(waitUntil([&] {
        return view->mainButton().text() == qs(Words::next());
    }));
    EXPECT_EQ(h.calls->setHandler.size(), 2U);
    EXPECT_TRUE(card->face().isDefault);
    // the card's button now gives web links back: Return must not reach it
    EXPECT_EQ(view->window()->focusWidget(), &view->mainButton());
    EXPECT_EQ(view->flow().step, 1);
}

TEST(OnboardingView, DuringAPageChangeOnlyTheArrivingPageTakesKeys)
{
    Desktop d;
    Window w(*d.model);
    gantrix::Motion::setStillOverride(false);
    w.view->press(Move::main);
    QPointer<QWidget> leaving = w.view->page();
    w.view->press(Move::main);
    // the fade is under way: the page that left is gone, the arriving one is there for Tab
    EXPECT_EQ(leaving, nullptr);
    EXPECT_EQ(w.view->page()->objectName(), QStringLiteral("no rule"));
    EXPECT_TRUE(w.view->page()->isVisibleTo(&w.frame));
    gantrix::Motion::setStillOverride(std::nullopt);
}

TEST(OnboardingView, NothingPromisesAHeldKeyWhereTheSessionCannotTell)
{
    struct Case {
        const char *label;
        bool readable; ///< whether the session tells which keys are held
        bool altPromised;
    };
    // the unknown case first: the process keeps one settings folder, and the first run happens once in it
    const std::vector<Case> cases{
        {"keys unknown (Wayland without keyboard access)", false, false},
        {"keys known (X11)", true, true},
    };
    // a label's text, or a card's name and detail as assistive technology reads them
    const auto shows = [](const Window &w, const std::string &text) {
        const QString wanted = QString::fromStdString(text);
        for (const QWidget *widget : w.view->page()->findChildren<QWidget *>()) {
            const auto *label = qobject_cast<const QLabel *>(widget);
            if ((label != nullptr && label->text() == wanted) || widget->accessibleName().endsWith(wanted)) {
                return true;
            }
        }
        return false;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        platform::HeldKeys::overrideReadable(c.readable);
        AppHarness h;
        h.delegate().didFinishLaunching();
        // the first run keeps the starter rule either way: where it cannot fire, its row says so
        EXPECT_EQ(h.model().settings().rules, BrantleSettings::starterRules());

        Window w(h.model());
        w.goTo(2);
        EXPECT_EQ(shows(w, Words::browserChoiceDetail()), c.altPromised);
        EXPECT_EQ(shows(w, Words::browserChoiceDetailNoKeys()), !c.altPromised);
        w.goTo(3);
        EXPECT_EQ(shows(w, Words::tipOption()), c.altPromised);
        // no tray here (tests have none): the tray panel's pause is no tip, and the last line says how to reach
        // Settings instead
        EXPECT_FALSE(shows(w, Words::tipPause()));
        const std::string app = h.delegate().context().product().name;
        EXPECT_FALSE(shows(w, Words::menuBarHint(app)));
        EXPECT_TRUE(shows(w, Words::noTrayHint(app)));
        h.delegate().onboarding().close();
    }
    platform::HeldKeys::overrideReadable(std::nullopt);
}
