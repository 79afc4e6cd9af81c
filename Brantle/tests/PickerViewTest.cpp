// What the picker shows: the subject line, the grid of tiles and its scrolling, the tiles' numbers and names, the
// remember switch and the footer's two arrangements.
#include "Brantle/picker/PickerView.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Brantle/picker/PickerPieces.h"
#include "Brantle/picker/PickerState.h"
#include "Brantle/picker/PickerTile.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/Words.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "testsupport/QtApplication.h"

using namespace brantle;
using brantle::test::url;

namespace
{

std::vector<Browsers::Choice> apps(int count)
{
    std::vector<Browsers::Choice> choices;
    for (int i = 0; i < count; ++i) {
        const std::string name = "App " + std::to_string(i + 1);
        choices.push_back({Target{"app" + std::to_string(i), std::nullopt, false, false}, name, name});
    }
    return choices;
}

// A card for a request in a window, as the panel builds it.
struct Card {
    // This member is declared first so that it is initialised first: the comma expression makes
    // sure an application exists before the state, the window and the root are built, and it
    // always yields true.
    const bool app = (testsupport::ensureApplication(), true);
    PickerState state;
    QWidget window;
    // The root is made with new and given the window as its Qt parent, so the window deletes it.
    // Members are destroyed in reverse order, so the window and its root go before the state they
    // read.
    PickerRoot &root = *new PickerRoot(state, PickerActions{}, &window);

    // The request is set before the window is shown, so the first layout already has the choices.
    // The same link serves both as the request's link and as the shown link.
    Card(const std::string &link, std::vector<Browsers::Choice> choices)
    {
        state.setRequest(PickerRequest{Request{url(link), Source{}, {}}, url(link), std::move(choices)});
        window.show();
    }
    // This dereferences the root's view pointer without checking it.
    PickerView &view() { return *root.view(); }
};

} // namespace

// Each link goes through three static functions, with no card built. The first two give the
// subject text and the symbol; the third gives the site a remember switch would name, or nullopt
// for no switch.
TEST(PickerView, SubjectSymbolAndSiteFollowTheKindOfLink)
{
    struct Case {
        std::string link;
        std::string subject;
        std::string symbol;
        std::optional<std::string> site;
    };
    const std::vector<Case> cases{
        {"https://www.example.com/a", "www.example.com", "link", "example.com"},
        {"https://WWW.Example.co/", "WWW.Example.co", "link", "example.co"},
        {"http://www.localhost/", "www.localhost", "link", "www.localhost"},
        {"mailto:someone@example.com", "someone@example.com", "envelope", std::nullopt},
        {"mailto:a@b?body=mailto:c", "a@b?body=c", "envelope", std::nullopt},
        // shown as the link carries it; a direction override (U+202E) that would turn the text around is blanked
        {"mailto:a@b?subject=Lunch%20on%20Friday%0Aok",
            "a@b?subject=Lunch%20on%20Friday%0Aok",
            "envelope",
            std::nullopt},
        {"file:///tmp/report.pdf", "report.pdf", "doc", std::nullopt},
        {"file:///tmp/invoice%E2%80%AEfdp.exe", "invoice fdp.exe", "doc", std::nullopt},
        {"https://a%E2%80%AEb.example/", "a b.example", "link", "a\u202Eb.example"},
        {"tel:+441234", "+441234", "link", std::nullopt},
        {"https:/no-host", "https:/no-host", "link", std::nullopt},
    };
    testsupport::ensureApplication();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(PickerView::subject(url(c.link)), c.subject);
        EXPECT_EQ(PickerView::symbol(url(c.link)), c.symbol);
        EXPECT_EQ(PickerView::rememberSite(url(c.link)), c.site);
    }
}

// Lays out 1 to 25 choices at a generous width and checks how the tiles split into rows, and when
// the grid is put in a scroll area.
TEST(PickerView, TheGridSpreadsChoicesOverRowsAndScrollsPastFour)
{
    struct Case {
        int count;
        std::vector<int> rowLengths;
        bool scrolls;
    };
    // The row lengths show the split kept even rather than filled greedily. For example, 7 gives 4
    // and 3, 13 gives 5, 5 and 3, and 24 fits as four rows of 6. 25 needs five rows, which is past
    // four, so only that case scrolls.
    const std::vector<Case> cases{
        {1, {1}, false},
        {6, {6}, false},
        {7, {4, 3}, false},
        {13, {5, 5, 3}, false},
        {24, {6, 6, 6, 6}, false},
        {25, {5, 5, 5, 5, 5}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        Card card("https://example.com/", apps(c.count));
        // fit is asked for the card's size within 4000 pixels. resize then applies that size, so
        // the tiles get their real geometry before positions are read.
        const QSize size = card.root.fit(4000);
        card.root.resize(size);
        const auto &tiles = card.view().tiles();
        // This is an ASSERT rather than an EXPECT, so the indexing below never runs past the tile
        // list.
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.count));
        // tiles of one row share their top; each row starts at the grid's left
        std::size_t at = 0;
        for (const int length : c.rowLengths) {
            for (int i = 1; i < length; ++i) {
                EXPECT_EQ(tiles[at + static_cast<std::size_t>(i)]->y(), tiles[at]->y());
                EXPECT_EQ(tiles[at + static_cast<std::size_t>(i)]->x()
                        - tiles[at + static_cast<std::size_t>(i) - 1]->x(),
                    ChoiceTile::width + PickerView::columnSpacing);
            }
            at += static_cast<std::size_t>(length);
        }
        // scrollArea is null unless the grid scrolls, which gives a quick test for the scrolled
        // layout.
        EXPECT_EQ(card.view().scrollArea() != nullptr, c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(card.view().scrollArea()->height(), PickerView::scrollHeight);
        }
        EXPECT_GE(size.width(), PickerRoot::minimumWidth);
    }
}

// 40 choices make ten rows of four or more, so the grid is scrolled. Moving the focus to the last
// tile (index 39) must move the scroll bar away from its top.
TEST(PickerView, TheScrolledGridFollowsTheKeyboardFocus)
{
    Card card("https://example.com/", apps(40));
    card.root.resize(card.root.fit(4000));
    QScrollArea *scroll = card.view().scrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    card.state.setFocus(39);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// Tiles are indexed from 0 but numbered from 1. Indices 0 to 8 get the keys 1 to 9, and index 9
// (the tenth tile) gets no key, no description and a nullopt number.
TEST(PickerView, TilesCarryTheFirstNineDigitsAndTheirNames)
{
    std::vector<Browsers::Choice> choices = apps(10);
    // The second field of a choice is its own name and the third is the app's name. The spoken
    // name joins them as "Chrome, work", and the subtitle is the app's name.
    choices[1] = {Target{"com.google.Chrome", std::string("Profile 1"), false, false}, "work", "Chrome"};
    Card card("https://example.com/", choices);
    const auto &tiles = card.view().tiles();
    EXPECT_EQ(tiles[0]->accessibleDescription(), QStringLiteral("Press 1"));
    EXPECT_EQ(tiles[8]->accessibleDescription(), QStringLiteral("Press 9"));
    EXPECT_EQ(tiles[9]->accessibleDescription(), QString());
    EXPECT_EQ(ChoiceTile::number(9), std::nullopt);
    EXPECT_EQ(tiles[1]->accessibleName(), QStringLiteral("Chrome, work"));
    EXPECT_EQ(ChoiceTile::subtitle(choices[1]), QStringLiteral("Chrome"));
    // For the generated apps the two names are equal, and the subtitle is then a single space
    // rather than an empty string.
    EXPECT_EQ(ChoiceTile::subtitle(choices[0]), QStringLiteral(" "));
    EXPECT_EQ(ChoiceTile::badgeLetter("work"), QStringLiteral("W"));
    EXPECT_EQ(ChoiceTile::badgeLetter("élan"), QStringLiteral("É"));
    // the focus follows the state
    EXPECT_TRUE(tiles[0]->focused());
    card.state.setFocus(3);
    EXPECT_FALSE(tiles[0]->focused());
    EXPECT_TRUE(tiles[3]->focused());
}

TEST(PickerView, APickedTileGrowsAndTheOthersFade)
{
    Card card("https://example.com/", apps(3));
    // drawn offscreen, the mark is at its end at once
    gantrix::ViewEnv::setOffscreen(&card.window, true);
    card.state.setChosen(1);
    const auto &tiles = card.view().tiles();
    EXPECT_EQ(tiles[1]->markScale(), ChoiceTile::chosenScale);
    EXPECT_EQ(tiles[1]->markOpacity(), 1.0);
    EXPECT_EQ(tiles[0]->markScale(), 1.0);
    EXPECT_EQ(tiles[0]->markOpacity(), ChoiceTile::fadedOpacity);
    card.state.setChosen(std::nullopt);
    EXPECT_EQ(tiles[0]->markOpacity(), 1.0);

    // the picked tile grows whole, its focus fill and ring too, past its own edges
    card.state.setFocus(1);
    // The pixel is sampled in the grid, two pixels left of the tile's edge at half its height,
    // which lies outside the tile's resting geometry. It only changes if the grown tile paints its
    // focus fill and ring beyond its own bounds.
    QWidget &grid = *tiles[1]->parentWidget();
    const QPoint beside = tiles[1]->geometry().topLeft() + QPoint(-2, tiles[1]->height() / 2);
    const auto pixel = [&grid, beside] {
        const QImage picture = grid.grab().toImage();
        // grab works in device pixels, so the logical point is scaled by the image's device pixel
        // ratio before it is read.
        return picture.pixel(beside * picture.devicePixelRatio());
    };
    const QRgb resting = pixel();
    card.state.setChosen(1);
    EXPECT_NE(pixel(), resting);
    card.state.setChosen(std::nullopt);
    EXPECT_EQ(pixel(), resting);

    // scale and opacity take the chosen index and the tile's index. Only the chosen tile grows,
    // only the other tiles fade, and with nothing chosen every tile is at 1.
    EXPECT_EQ(ChoiceTile::scale(2, 2), ChoiceTile::chosenScale);
    EXPECT_EQ(ChoiceTile::scale(2, 1), 1.0);
    EXPECT_EQ(ChoiceTile::opacity(2, 1), ChoiceTile::fadedOpacity);
    EXPECT_EQ(ChoiceTile::opacity(2, 2), 1.0);
    EXPECT_EQ(ChoiceTile::opacity(std::nullopt, 1), 1.0);
}

TEST(PickerView, TheRememberSwitchFollowsTheStateBothWays)
{
    Card card("https://www.example.com/a", apps(3));
    gantrix::TickToggle *toggle = card.view().rememberSwitch();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Remember for example.com"));
    card.state.setRemember(true);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(card.state.remember());

    // its label and key say it all: no tooltip of its own
    EXPECT_TRUE(toggle->toolTip().isEmpty());

    // A mail link has no site, so the view builds no switch at all.
    Card mail("mailto:someone@example.com", apps(1));
    EXPECT_EQ(mail.view().rememberSwitch(), nullptr);
}

TEST(PickerView, TheScreenAloneLimitsTheCardsWidth)
{
    // a long mail address: its subject can be cut, and a mail link has no remember switch that cannot
    std::string address;
    // Twelve parts of about fifteen characters each give an address long enough to push the card
    // past 720 pixels.
    for (int i = 0; i < 12; ++i) {
        address += "a-long-part-" + std::to_string(i) + ".";
    }
    Card card("mailto:" + address + "name@example.com", apps(2));
    const QSize whole = card.root.fit(4000);
    card.root.resize(whole);
    // the subject line, known by what it reads
    const QWidget *subject = nullptr;
    // The subject is the child whose accessible name starts with "Opening ". The loop keeps the
    // last match if there are several.
    for (const QWidget *child : card.view().findChildren<QWidget *>()) {
        if (child->accessibleName().startsWith(QStringLiteral("Opening "))) {
            subject = child;
        }
    }
    ASSERT_NE(subject, nullptr);
    // the whole subject shows where the screen has room for it
    EXPECT_GE(subject->width(), subject->sizeHint().width());
    EXPECT_GT(whole.width(), 720);
    // a narrower screen cuts the subject, not the card's other parts
    EXPECT_EQ(card.root.fit(600).width(), 600);
}

TEST(PickerView, TheCopyButtonIsAWholePill)
{
    Card card("https://example.com/", apps(2));
    card.root.resize(card.root.fit(4000));
    // the copy button, known by its tooltip (it is no QObject class of its own)
    QWidget *copy = nullptr;
    // The copy button is found by a tooltip equal to the shared help text, and the last match
    // wins.
    for (QWidget *child : card.view().findChildren<QWidget *>()) {
        if (child->toolTip().toStdString() == Words::copyLinkHelp()) {
            copy = child;
        }
    }
    ASSERT_NE(copy, nullptr);
    // A stand-alone pill with the same label gives the height the copy button must match.
    const gantrix::PillButton pill(QStringLiteral("Copy Link"), false, false);
    EXPECT_EQ(copy->height(), pill.sizeHint().height());
    // its capsule fills it, top to bottom
    QImage face(copy->size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    copy->render(&face, QPoint(), QRegion(), QWidget::RenderFlags());
    for (const int y : {0, copy->height() - 1}) {
        EXPECT_GT(qAlpha(face.pixel(copy->width() / 2, y)), 0) << y;
    }
}

TEST(PickerView, TheFooterStacksOnlyWhenOneLineDoesNotFit)
{
    Card card("https://www.example.com/a", apps(2));
    // At 1264 the footer fits on one line. One pixel less must stack it, giving a narrower and
    // taller card.
    const QSize wide = card.root.fit(1264);
    EXPECT_FALSE(card.view().footerStacked());
    const QSize narrow = card.root.fit(wide.width() - 1);
    EXPECT_TRUE(card.view().footerStacked());
    EXPECT_LT(narrow.width(), wide.width());
    EXPECT_GT(narrow.height(), wide.height());
    card.root.resize(narrow);
    // the switch above the key help
    QWidget *row = card.view().rememberSwitch()->parentWidget();
    // findChild returns the first KeyHints under the view, which is the footer's key line.
    const auto *hints = card.view().findChild<KeyHints *>();
    ASSERT_NE(hints, nullptr);
    EXPECT_LT(row->y(), hints->y());
    // none of these choices opens a private window: neither the line nor its spoken help offers Shift
    EXPECT_EQ(hints->accessibleName().toStdString(), Words::pickerKeysNoPrivate());
}

TEST(PickerView, NoChoicesSayWhyAndKeepTheFooter)
{
    // With no choices there are no tiles, but the key line stays and the card keeps at least its
    // minimum width.
    Card card("file:///tmp/report.pdf", {});
    EXPECT_TRUE(card.view().tiles().empty());
    EXPECT_NE(card.view().findChild<KeyHints *>(), nullptr);
    EXPECT_GE(card.root.fit(4000).width(), PickerRoot::minimumWidth);
}

// One card takes seven requests in a row. After each one it must match a freshly built card in
// size, switch and pixels. Its tile widgets must be the same objects exactly when the choices
// equal the previous request's.
TEST(PickerView, ACardShownAgainLooksAsAFreshOneAndKeepsItsTilesForTheSameChoices)
{
    struct Case {
        std::string link;
        int count;
        bool sameTiles; ///< the choices are those of the request before
    };
    // sameTiles is true only where the count matches the case before. The first case compares
    // against the empty before list, so it is false.
    const std::vector<Case> cases{
        {"https://www.example.com/a", 3, false},
        {"mailto:someone@example.com", 3, true},
        {"https://docs.example.org/guide", 3, true},
        {"https://example.com/", 30, false},
        {"https://example.net/", 30, true},
        {"file:///tmp/report.pdf", 0, false},
        {"https://www.example.com/b", 2, false},
    };
    Card card(cases.front().link, apps(cases.front().count));
    std::vector<ChoiceTile *> before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        card.state.setRequest(PickerRequest{Request{url(c.link), Source{}, {}}, url(c.link), apps(c.count)});
        // This compares vectors of pointers, so equal means the same widgets were kept, not new
        // ones with equal contents.
        EXPECT_EQ(card.view().tiles() == before, c.sameTiles);
        Card fresh(c.link, apps(c.count));
        const QSize size = card.root.fit(4000);
        ASSERT_EQ(size, fresh.root.fit(4000));
        EXPECT_EQ(card.view().rememberSwitch() != nullptr, fresh.view().rememberSwitch() != nullptr);
        card.root.resize(size);
        fresh.root.resize(size);
        // The images are compared pixel for pixel, so any leftover focus, fade or scroll offset
        // from the earlier request fails the check.
        EXPECT_TRUE(card.root.grab().toImage() == fresh.root.grab().toImage());
        // a scrolled grid shown again starts at its top
        if (QScrollArea *scroll = card.view().scrollArea()) {
            // The scroll bar is left at its bottom on purpose. The next 30-choice case reuses the
            // grid, and its image comparison then shows the scroll was reset to the top.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        // The pointers are kept for the sameTiles comparison on the next request.
        before = card.view().tiles();
    }
}

TEST(PickerView, TheKeyHelpOffersShiftOnlyWhereAChoiceOpensAPrivateWindow)
{
    const Browsers::Choice firefox{Target{"org.mozilla.firefox", std::nullopt, false, false}, "Firefox", "Firefox"};
    const Browsers::Choice thunderbird{Target{"org.mozilla.Thunderbird", std::nullopt, false, false},
        "Thunderbird",
        "Thunderbird"};
    const Browsers::Choice evolution{Target{"org.gnome.Evolution", std::nullopt, false, false},
        "Evolution",
        "Evolution"};
    struct Case {
        const char *link;
        std::vector<Browsers::Choice> choices;
        bool shift;
    };
    // the view is kept from one request to the next: each request's help is its own
    const Case cases[] = {
        {"https://www.example.com/a", {firefox, evolution}, true},
        // Shift opens a private window of a browser whatever the link is
        {"mailto:someone@example.com", {firefox, thunderbird, evolution}, true},
        {"mailto:someone@example.com", {thunderbird, evolution}, false},
        {"https://www.example.com/b", {evolution}, false},
        {"https://www.example.com/c", {firefox}, true},
    };
    Card card(cases[0].link, cases[0].choices);
    // The key line is looked up once and reused. Its help must be recomputed for every request,
    // not fixed when the card was built.
    const auto *hints = card.view().findChild<KeyHints *>();
    ASSERT_NE(hints, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        card.state.setRequest(PickerRequest{Request{url(c.link), Source{}, {}}, url(c.link), c.choices});
        EXPECT_EQ(hints->showsPrivate(), c.shift);
        // the spoken help says what the line shows
        EXPECT_EQ(hints->accessibleName().toStdString(), c.shift ? Words::pickerKeys() : Words::pickerKeysNoPrivate());
    }
}

TEST(PickerView, APickedTileMovesOnTheKitsEaseOut)
{
    Card card("https://example.com/", apps(3));
    // The override forces real animation here, since the tests would otherwise run still. It is
    // set back to nullopt at the end.
    gantrix::Motion::setStillOverride(false);
    card.state.setChosen(1);
    gantrix::MotionAnimation *motion = card.view().chosenMotion();
    ASSERT_NE(motion, nullptr);
    // The duration is in milliseconds, while the reference timing below is 0.16 in seconds, so the
    // same instant is ms / 1000.0 for the curve.
    EXPECT_EQ(motion->duration(), 160);
    const auto &tiles = card.view().tiles();
    // part way, the tiles stand where the kit's ease-out curve puts them
    const gantrix::Anim easeOut =
        gantrix::Motion::animation(gantrix::MotionSpec::Timing{0.16, gantrix::MotionSpec::Curve::easeOut()});
    for (const int ms : {40, 80, 120}) {
        SCOPED_TRACE(ms);
        motion->setCurrentTime(ms);
        // along is the curve's progress at that instant. Scale and opacity should then sit that
        // fraction of the way from 1 to their end values; for example, scale is 1 + (chosenScale −
        // 1) × along.
        const double along = easeOut.progress(ms / 1000.0);
        EXPECT_NEAR(tiles[1]->markScale(), 1 + (ChoiceTile::chosenScale - 1) * along, 1e-6);
        EXPECT_NEAR(tiles[0]->markOpacity(), 1 + (ChoiceTile::fadedOpacity - 1) * along, 1e-6);
    }
    // At the full 160 ms the scale must equal chosenScale exactly, not just come close.
    motion->setCurrentTime(160);
    EXPECT_EQ(tiles[1]->markScale(), ChoiceTile::chosenScale);
    gantrix::Motion::setStillOverride(std::nullopt);
}

TEST(PickerView, CtrlCommaAsksForSettings)
{
    testsupport::ensureApplication();
    PickerState state;
    state.setRequest(
        PickerRequest{Request{url("https://example.com/"), Source{}, {}}, url("https://example.com/"), {}});
    int asked = 0;
    PickerActions actions;
    // The callback only counts calls, so the key must trigger it exactly once.
    actions.settings = [&asked] {
        ++asked;
    };
    QWidget window;
    // The root is parented to the window, which deletes it at the end of the test.
    auto *root = new PickerRoot(state, actions, &window);
    window.show();
    window.activateWindow();
    // Key events only reach a widget in an active window, so the test waits for activation before
    // sending Ctrl+Comma to the view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(root->view(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
}
