// The tray panel: the switch, the paused banner, the last links with where each went and why, what a row's click
// and menu do, and the footer.
#include "Brantle/tray/PanelView.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "Brantle/tray/HistoryRow.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/MotionState.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using brantle::test::ModelFixture;
using brantle::test::url;

namespace
{

// Builds a PanelView on a model fixture with two browsers and checks the tray panel's texts,
// layout and actions. Static text helpers are tested first, then the PanelOnModel fixture. entry()
// makes a history entry from a link, a destination and a reason, and setHistory replaces the
// model's history, which the panel follows at once. The panel's two callbacks record settings
// requests and closes. Each close also records how many pickers had been asked for by then, so a
// test can tell that the panel closed before the picker opened. Tests drive clicks, keys and
// settings edits, then read the widgets back.
Destination openIn(const std::string &app)
{
    return Destination{Destination::Open{Target{app, std::nullopt, false, false}}};
}

LinkHistory::Entry entry(const std::string &link,
    Destination destination = openIn("org.example.Fast"),
    Why why = Why{Why::Fallback{}},
    std::optional<gantrix::Uuid> remembered = std::nullopt)
{
    const auto parsed = gantrix::Url::parse(link);
    Decision decision{parsed ? *parsed : url("https://x.test"), std::move(destination), std::move(why)};
    return LinkHistory::Entry(std::chrono::system_clock::now(),
        link,
        Source{Source::App{"org.example.Mail"}},
        std::move(decision),
        remembered);
}

TEST(HistoryRowTexts, TitleAndRuleSiteOfEachKindOfLink)
{
    struct Case {
        const char *link;
        const char *title;
        std::optional<std::string> site;
    };
    const Case cases[] = {
        {"https://www.example.com/p", "www.example.com", "example.com"},
        {"http://news.example.org/a?b=c", "news.example.org", "news.example.org"},
        {"https://www.com/", "www.com", "www.com"},
        {"file:///tmp/a.pdf", "a.pdf", std::nullopt},
        {"mailto:x@y.test", "x@y.test", std::nullopt},
        {"not a link", "not a link", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(HistoryRow::title(c.link), c.title);
        EXPECT_EQ(HistoryRow::ruleSite(c.link), c.site);
    }
}

TEST(PanelViewTexts, HistoryLineAndThePausedBrowser)
{
    // With the list off, the off line shows whatever the second argument is. With it on, the hint
    // shows only when the list is empty, and otherwise there is no line.
    EXPECT_EQ(PanelView::historyLine(false, false), "The list of recent links is off (Settings > General).");
    EXPECT_EQ(PanelView::historyLine(false, true), "The list of recent links is off (Settings > General).");
    EXPECT_EQ(PanelView::historyLine(true, true), "No links yet. They show here with where they went and why.");
    EXPECT_EQ(PanelView::historyLine(true, false), std::nullopt);

    Words::Names names;
    names.app = [](const std::string &id) {
        return "name of " + id;
    };
    BrantleSettings withApp;
    withApp.fallbacks["web"] = Fallback{false, Target{"org.example.Slow", std::nullopt, false, false}};
    BrantleSettings pickerOnly;
    pickerOnly.fallbacks["web"] = Fallback{true, std::nullopt};
    const std::map<std::string, std::string> net{{"web", "org.example.Fast"}};
    // A fallback that names an app wins over the browser in net.
    EXPECT_EQ(PanelView::pausedName(withApp, net, names), "name of org.example.Slow");
    // a fallback naming no browser: the browser paused links really go to
    EXPECT_EQ(PanelView::pausedName(pickerOnly, net, names), "name of org.example.Fast");
    // no browser at all: none is named, never one that isn't installed
    EXPECT_EQ(PanelView::pausedName(pickerOnly, {}, names), std::nullopt);
}

// A fake desktop with two browsers; the model's interface records what it is asked; the panel's close action
// records when it ran, and what the interface had been asked by then.
class PanelOnModel : public ::testing::Test
{
protected:
    PanelOnModel()
    {
        fx.addApp(ModelFixture::selfID, "Brantle");
        fx.addApp("org.example.Fast", "Fast Browser");
        fx.addApp("org.example.Slow", "Slow Browser");
        fx.addApp("org.example.Mail", "Mail", {"mailto"});
        // Fast is the default for http and https, so it is the browser the web fallback leans on.
        fx.registry.defaults = {{"http", "org.example.Fast.desktop"}, {"https", "org.example.Fast.desktop"}};
        DesktopServices system = apptest::recordingCalls(calls, fx);
        system.mac.board = QGuiApplication::clipboard();
        model = &fx.makeModel({}, std::move(system));
        model->setViews(&fx.views);
        panel = std::make_unique<PanelView>(
            *model,
            [this] {
                // Records how many closes had happened when settings were asked for.
                settingsAsked.push_back(closes);
            },
            [this] {
                ++closes;
                // The number of pickers asked for at each close. 0 means the panel closed before
                // any picker opened.
                pickersAtClose.push_back(fx.views.pickers.size());
            });
    }

    void setHistory(std::vector<LinkHistory::Entry> entries)
    {
        LinkHistory history;
        history.entries = std::move(entries);
        model->setHistory(std::move(history));
    }

    ModelFixture fx;
    std::shared_ptr<apptest::Calls> calls = std::make_shared<apptest::Calls>();
    BrantleModel *model = nullptr;
    std::unique_ptr<PanelView> panel;
    int closes = 0;
    std::vector<int> settingsAsked;
    std::vector<std::size_t> pickersAtClose;
};

TEST_F(PanelOnModel, EmptyOffAndListedHistory)
{
    EXPECT_FALSE(panel->historyLabel()->isHidden());
    EXPECT_EQ(panel->historyLabel()->text().toStdString(),
        "No links yet. They show here with where they went and why.");
    EXPECT_TRUE(panel->clearButton()->isHidden());
    EXPECT_TRUE(panel->list()->isHidden());

    setHistory({entry("https://a.test/"), entry("https://b.test/")});
    EXPECT_TRUE(panel->historyLabel()->isHidden());
    EXPECT_FALSE(panel->list()->isHidden());
    ASSERT_EQ(panel->rows().size(), 2U);
    EXPECT_EQ(panel->rows()[0]->titleLabel()->text().toStdString(), "a.test");
    // A fallback reason with Fast as the destination reads as no rule matched, naming the app by
    // its display name.
    EXPECT_EQ(panel->rows()[0]->whyLabel()->text().toStdString(), "No rule matched, so Fast Browser");

    // the list switched off: its line shows, while the entries from before can still be cleared
    model->editSettings([](BrantleSettings &settings) {
        settings.keepHistory = false;
    });
    EXPECT_EQ(panel->historyLabel()->text().toStdString(), "The list of recent links is off (Settings > General).");
    // The clear button stays while entries remain, even with the list switched off.
    EXPECT_FALSE(panel->clearButton()->isHidden());
    panel->clearButton()->click();
    EXPECT_TRUE(model->history().entries.empty());
    EXPECT_TRUE(panel->clearButton()->isHidden());
}

TEST_F(PanelOnModel, TheListFadesFromSixLinksAndScrollsPastItsHeight)
{
    // closed, the panel fits its list when the tray measures it to open; open, at once
    for (const bool open : {false, true}) {
        // Counts of 5, 6, 20 and then 1 straddle fadeFrom and shrink back, so the fade must also
        // go away again.
        panel->setVisible(open);
        for (const std::size_t count : {5U, 6U, 20U, 1U}) {
            SCOPED_TRACE(testing::Message() << "open " << open << ", " << count << " links");
            std::vector<LinkHistory::Entry> entries;
            for (std::size_t i = 0; i < count; ++i) {
                entries.push_back(entry("https://site" + std::to_string(i) + ".test/"));
            }
            setHistory(std::move(entries));
            // Closed, the width comes from sizeHint as the tray would measure it; open, the panel
            // already has it.
            const int measuredWidth = open ? PanelView::panelWidth : panel->sizeHint().width();
            EXPECT_EQ(measuredWidth, PanelView::panelWidth);
            EXPECT_EQ(panel->rows().size(), count);
            EXPECT_EQ(panel->fades(), count >= PanelView::fadeFrom);
            const int content = panel->list()->widget()->sizeHint().height();
            // The list grows with its rows until listMaxHeight, and scrolls beyond that.
            EXPECT_EQ(panel->list()->height(), std::min(content, PanelView::listMaxHeight));
            const gantrix::MotionState *state = gantrix::MotionState::find(panel->list());
            // The fade is a non-empty mask brush on the list's motion state; with fewer rows there
            // is no state or no brush.
            EXPECT_EQ(state != nullptr && state->mask.style() != Qt::NoBrush, count >= PanelView::fadeFrom);
        }
    }
}

TEST_F(PanelOnModel, TheFirstRowsAreAsBrightWithTheFadeAsWithout)
{
    // the darkest ink of the first row's title: a list dimmed as a whole draws it paler
    const auto firstTitleInk = [this](std::size_t count) {
        // Returns the lowest gray value inside the first row's title, from 0 for black up to 255.
        std::vector<LinkHistory::Entry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            entries.push_back(entry("https://site" + std::to_string(i) + ".test/"));
        }
        setHistory(std::move(entries));
        panel->resize(panel->sizeHint());
        // the list lays its rows out in turns of the event loop
        QCoreApplication::processEvents();
        // The second turn lets the list finish placing its rows before the grab.
        QCoreApplication::processEvents();
        const QImage picture = panel->grab().toImage();
        const QWidget *title = panel->rows().front()->titleLabel();
        const QRect area(title->mapTo(panel.get(), QPoint(0, 0)), title->size());
        int darkest = 255;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
            }
        }
        return darkest;
    };
    // Below 128 proves that the grab caught the title's ink, not just the background.
    const int alone = firstTitleInk(1);
    ASSERT_LT(alone, 128) << "the title is drawn in dark ink";
    for (const std::size_t count : {6U, 20U}) {
        SCOPED_TRACE(count);
        // Within 3 gray levels means the fade leaves the top rows as dark as a lone row.
        EXPECT_NEAR(firstTitleInk(count), alone, 3);
    }
}

TEST_F(PanelOnModel, RowsKeepTheirIdentityWhenNewLinksArriveAbove)
{
    setHistory({entry("https://old.test/")});
    HistoryRow *old = panel->rows().front();
    // Hover is set on the old row so the test can tell whether the same widget survives the
    // update.
    old->setHover(true);
    LinkHistory history = model->history();
    history.add(entry("https://new.test/"), true);
    model->setHistory(history);
    ASSERT_EQ(panel->rows().size(), 2U);
    // The new link goes on top, and the old widget moves to index 1 with its hover state, rather
    // than being rebuilt.
    EXPECT_EQ(panel->rows()[1], old);
    EXPECT_TRUE(panel->rows()[1]->hover());
    EXPECT_FALSE(panel->rows()[0]->hover());
}

TEST_F(PanelOnModel, EachOpeningStartsAtTheNewestLinks)
{
    std::vector<LinkHistory::Entry> entries;
    for (int i = 0; i < 20; ++i) {
        entries.push_back(entry("https://site" + std::to_string(i) + ".test/"));
    }
    setHistory(std::move(entries));
    panel->show();
    QScrollBar *bar = panel->list()->verticalScrollBar();
    // the list lays its rows out in turns of the event loop
    ASSERT_TRUE(testsupport::waitUntil([bar] {
        return bar->maximum() > 0;
    }));
    // read down to the oldest, closed, and a new link came meanwhile
    bar->setValue(bar->maximum());
    // Scrolled to the oldest link and then hidden. The history changes while the panel is closed.
    panel->hide();
    LinkHistory history = model->history();
    history.add(entry("https://newest.test/"), true);
    model->setHistory(history);
    panel->show();
    // Showing the panel again scrolls back to the top, where the newest link is.
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(panel->rows().front()->titleLabel()->text().toStdString(), "newest.test");
}

TEST_F(PanelOnModel, TheWhyLineNamesTheRememberedRuleWhileItExists)
{
    // The remembered rule is third, and the why line counts rules from 1, hence rule 3.
    Rule first = test::siteRule("one.test", openIn("org.example.Slow"));
    Rule second = test::siteRule("two.test", openIn("org.example.Slow"));
    Rule remembered = test::siteRule("three.test", openIn("org.example.Slow"));
    model->editSettings([&](BrantleSettings &settings) {
        settings.rules = {first, second, remembered};
    });
    setHistory({entry("https://three.test/", openIn("org.example.Slow"), Why{Why::Picked{}}, remembered.id)});
    const std::string why = panel->rows().front()->whyLabel()->text().toStdString();
    EXPECT_TRUE(why.ends_with(". Remembered as rule 3.")) << why;
    model->editSettings([](BrantleSettings &settings) {
        // Removing the remembered rule drops the suffix, while the rest of the line stays the
        // same.
        settings.rules.pop_back();
    });
    const std::string plain = panel->rows().front()->whyLabel()->text().toStdString();
    EXPECT_EQ(plain.find("Remembered"), std::string::npos) << plain;
    EXPECT_TRUE(why.starts_with(plain)) << plain;
}

TEST_F(PanelOnModel, AClickAsksAgainWithThePickerAfterClosing)
{
    setHistory({entry("https://a.test/page"), entry("not a link")});
    HistoryRow *row = panel->rows()[0];
    EXPECT_EQ(row->toolTip().toStdString(), "From Mail, to Fast Browser\nhttps://a.test/page");
    panel->resize(panel->sizeHint());
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(fx.views.pickers.size(), 1U);
    // {0} shows the panel closed before the picker was asked for.
    EXPECT_EQ(pickersAtClose, std::vector<std::size_t>{0});
    const PickerRequest &asked = fx.views.pickers.front();
    EXPECT_EQ(asked.url, url("https://a.test/page"));
    EXPECT_EQ(asked.request, (Request{url("https://a.test/page"), Source{Source::App{"org.example.Mail"}}, Keys{}}));
    // The picker gets the entry's link, its source with no keys, and the model's current choices
    // for that link.
    EXPECT_EQ(asked.choices, model->choices().choices(asked.url));

    // Return on a focused row does the same; text that is no link only closes the panel
    QTest::keyClick(panel->rows()[1], Qt::Key_Return);
    // The second row holds text that is no link: Return closes the panel a second time but asks
    // for no picker.
    EXPECT_EQ(fx.views.pickers.size(), 1U);
    EXPECT_EQ(closes, 2);
}

TEST_F(PanelOnModel, TheRowMenuCopiesOrStartsARule)
{
    setHistory({entry("https://www.example.com/p"), entry("mailto:x@y.test")});
    // A mail link has no rule site, so its menu holds only Copy Link.
    std::unique_ptr<QMenu> web(panel->rows()[0]->makeMenu(nullptr));
    std::unique_ptr<QMenu> mail(panel->rows()[1]->makeMenu(nullptr));
    ASSERT_EQ(web->actions().size(), 2);
    EXPECT_EQ(web->actions()[0]->text().toStdString(), "Copy Link");
    EXPECT_EQ(web->actions()[1]->text().toStdString(), "Make a Rule for example.com\u2026");
    ASSERT_EQ(mail->actions().size(), 1);

    mail->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "mailto:x@y.test");
    web->actions()[1]->trigger();
    // Making a rule closes the panel, stores a draft rule for the row's site, and opens settings
    // once.
    EXPECT_EQ(closes, 2);
    ASSERT_TRUE(model->draftRule().has_value());
    EXPECT_EQ(model->draftRule()->hosts.front().host, "example.com");
    EXPECT_EQ(fx.views.settingsOpened, 1);
}

// "On" or "Paused" is the switch's own label in the panel's small type: the label, at least 32 points (12, a gap
// of 8, 12), the track at the header's end; a click on the label flips the switch like one on the track.
TEST_F(PanelOnModel, TheHeaderStateIsTheSwitchsOwnLabel)
{
    // The panel is sized and shown so that the switch's track has real geometry to measure.
    panel->resize(panel->sizeHint());
    panel->show();
    gantrix::GlowSwitch &toggle = panel->routingSwitch();
    struct Case {
        bool paused;
        const char *label;
    };
    const Case cases[] = {{false, "On"}, {true, "Paused"}, {false, "On"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        model->editSettings([&c](BrantleSettings &settings) {
            settings.paused = c.paused;
        });
        // Activating the layout places the new label before its width and the track are measured.
        panel->layout()->activate();
        EXPECT_TRUE(toggle.showsLabel());
        EXPECT_EQ(toggle.text().toStdString(), c.label);
        const double label = QFontMetricsF(gantrix::Font::system12Medium()).horizontalAdvance(toggle.text());
        const QRectF track = toggle.trackRect();
        EXPECT_EQ(track.size(), QSizeF(38, 22));
        // The label ends 32 to 33 points before the 38 by 22 track, and the track's right edge
        // sits 18 points from the panel's right side.
        EXPECT_GE(track.left() - label, 32);
        EXPECT_LE(track.left() - label, 33) << "the label stands beside its switch";
        EXPECT_EQ(toggle.mapTo(panel.get(), track.topRight().toPoint()).x(), PanelView::panelWidth - 18);
    }
    // x = 2 lands on the label, not the track. The last case left the switch on, so this click
    // pauses routing.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(2, toggle.height() / 2));
    EXPECT_TRUE(model->settings().paused);
    EXPECT_EQ(toggle.text().toStdString(), "Paused");
}

TEST_F(PanelOnModel, TheSwitchPausesAndTheBannerNamesWherePausedLinksGo)
{
    EXPECT_TRUE(panel->routingSwitch().isChecked());
    EXPECT_EQ(panel->routingSwitch().text().toStdString(), "On");
    EXPECT_TRUE(panel->banner().isHidden());
    EXPECT_EQ(panel->routingSwitch().accessibleName().toStdString(), "Brantle");

    panel->routingSwitch().click();
    EXPECT_TRUE(model->settings().paused);
    EXPECT_EQ(panel->routingSwitch().text().toStdString(), "Paused");
    EXPECT_FALSE(panel->banner().isHidden());
    // the web fallback shows the picker: paused links go to the browser the router falls back on
    EXPECT_EQ(panel->banner().textLabel()->text().toStdString(),
        "Paused: every link goes straight to " + model->choices().names().app(model->catalog().safetyNets().at("web"))
            + ".");

    // a change made elsewhere shows too
    model->editSettings([](BrantleSettings &settings) {
        // Unpausing through the settings, not the switch, must also hide the banner.
        settings.paused = false;
    });
    EXPECT_TRUE(panel->routingSwitch().isChecked());
    EXPECT_TRUE(panel->banner().isHidden());

    // the text wraps short of the trailing gap, with the row's spacing before it: the width less 56
    Banner banner("pause.circle.fill");
    banner.setText(QStringLiteral("Paused"));
    banner.resize(344, 60);
    banner.layout()->activate();
    // 344 less 56: the paddings and gaps on both sides of the text add up to 56 points, leaving
    // 288 for the label.
    EXPECT_EQ(banner.textLabel()->width(), 344 - 12 - 16 - 8 - 8 - 12);
}

TEST_F(PanelOnModel, FooterOpensSettingsAndQuits)
{
    // The footer sits in the compact card.
    EXPECT_TRUE(panel->card().compact());
    EXPECT_EQ(panel->settingsButton()->text().toStdString(), "Settings\u2026");
    EXPECT_EQ(panel->quitButton()->text().toStdString(), "Quit Brantle");
    panel->settingsButton()->click();
    EXPECT_EQ(settingsAsked.size(), 1U);
    panel->quitButton()->click();
    // Quitting goes through the model's interface, which counts it in calls.
    EXPECT_EQ(calls->quits, 1);
}

} // namespace
