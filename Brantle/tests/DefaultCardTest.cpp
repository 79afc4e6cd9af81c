// The default-browser card: what it says for each status, and that its buttons act through the model and the card
// then shows the status the desktop really has.
#include "Brantle/pieces/DefaultCard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "Brantle/settings/StopUsingSheet.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"

using namespace brantle;
using brantle::test::ModelFixture;

namespace
{

constexpr const char *self = "com.gantrix.Brantle";

TEST(DefaultCardFace, SaysWhoHoldsWebLinksInBothForms)
{
    Words::Names names;
    names.app = [](const std::string &id) {
        return id == "org.example.Fast" ? std::string("Fast Browser") : "Slow Browser";
    };
    using Action = DefaultCardFace::Action;
    const auto held = [](bool compact) {
        DefaultCardFace face;
        face.isDefault = true;
        face.symbol = "checkmark.circle.fill";
        face.title = "Brantle is your default browser";
        if (!compact) {
            face.detail = "Every link you click comes here first.";
            face.action = Action::giveBack;
            face.actionTitle = "Give Back to Slow Browser";
        }
        return face;
    };
    const auto other = [](const std::string &name) {
        return DefaultCardFace{false,
            "exclamationmark.circle.fill",
            name + " is your default browser",
            "Links skip Brantle until it's the default browser.",
            Action::makeDefault,
            "Make Default",
            true};
    };
    struct Case {
        const char *label;
        std::optional<std::string> http;
        std::optional<std::string> https;
        bool compact;
        DefaultCardFace face;
    };
    const Case cases[] = {
        {"default, compact: no detail, no button", self, self, true, held(true)},
        {"default, full", self, self, false, held(false)},
        {"only https held: the http handler is named", "org.example.Fast", self, true, other("Fast Browser")},
        {"only http held: the https handler is named", self, "org.example.Slow", false, other("Slow Browser")},
        {"http is named first", "org.example.Fast", "org.example.Slow", false, other("Fast Browser")},
        {"no handler at all", std::nullopt, std::nullopt, true, other("No browser")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const DefaultStatus status{c.http, c.https, self};
        EXPECT_EQ(DefaultCardFace::of(status, c.compact, names, "Brantle", "Slow Browser"), c.face);
    }
    // no other browser installed: nothing to give web links back to, so no button
    DefaultCardFace alone = held(false);
    alone.action = Action::none;
    alone.actionTitle.clear();
    EXPECT_EQ(DefaultCardFace::of(DefaultStatus{self, self, self}, false, names, "Brantle", ""), alone);
}

// This program and two browsers on a fake desktop; Fast Browser holds web links, Slow Browser held them before.
// Handler changes are recorded and applied to the desktop.
class DefaultCardOnModel : public ::testing::Test
{
protected:
    DefaultCardOnModel()
    {
        fx.addApp(ModelFixture::selfID, "Brantle");
        fx.addApp("org.example.Fast", "Fast Browser");
        fx.addApp("org.example.Slow", "Slow Browser");
        setDefaults("org.example.Fast.desktop");
        fx.makeModel({}, apptest::recordingCalls(calls, fx));
    }

    void setDefaults(const std::string &app)
    {
        fx.registry.defaults["http"] = app;
        fx.registry.defaults["https"] = app;
    }

    /// Web links handed to `app` (or to nobody) behind the program's back; the model reads them again.
    void hand(const std::optional<std::string> &app)
    {
        fx.registry.defaults.clear();
        if (app) {
            setDefaults(*app);
        }
        fx.model().role().refreshDefaultStatus();
    }

    /// "title | detail | [button]", each part only when shown.
    static std::string shown(const DefaultCard &card)
    {
        std::string text = card.titleLabel()->text().toStdString();
        if (!card.detailLabel()->isHidden()) {
            text += " | " + card.detailLabel()->text().toStdString();
        }
        if (!card.button()->isHidden()) {
            text += " | [" + card.button()->text().toStdString() + "]";
        }
        return text;
    }

    ModelFixture fx;
    std::shared_ptr<apptest::Calls> calls = std::make_shared<apptest::Calls>();
};

TEST_F(DefaultCardOnModel, MakeDefaultAndGiveBackShowTheNewTruth)
{
    BrantleModel &m = fx.model();
    DefaultCard full(m, false);
    DefaultCard compact(m, true);
    const std::string fastHolds = "Fast Browser is your default browser | Links skip Brantle until it's the default "
                                  "browser. | [Make Default]";
    EXPECT_EQ(shown(compact), fastHolds);
    EXPECT_TRUE(compact.button()->prominent());

    compact.button()->click();
    ASSERT_EQ(calls->setHandler.size(), 2U);
    EXPECT_TRUE(m.status().isBrantle());
    // both cards follow the model, not only the one clicked
    EXPECT_EQ(shown(compact), "Brantle is your default browser");
    EXPECT_EQ(full.face().symbol, "checkmark.circle.fill");
    EXPECT_EQ(shown(full),
        "Brantle is your default browser | Every link you click comes here first. | [Give Back to Fast Browser]");
    EXPECT_FALSE(full.button()->prominent());

    full.button()->click();
    EXPECT_EQ(calls->setHandler.size(), 4U);
    EXPECT_FALSE(m.status().isBrantle());
    EXPECT_EQ(shown(full), fastHolds);
    EXPECT_EQ(shown(compact), fastHolds);
}

TEST_F(DefaultCardOnModel, KeepsTheRowsSpacingOnBothSidesOfTheGapBeforeItsButton)
{
    DefaultCard card(fx.model(), true);
    card.resize(400, std::max(card.heightForWidth(400), card.sizeHint().height()));
    card.layout()->activate();
    ASSERT_FALSE(card.button()->isHidden());
    // spacing 12, the gap at its least 8, spacing 12
    EXPECT_EQ(card.button()->x() - (card.titleLabel()->geometry().right() + 1), 12 + 8 + 12);
}

TEST_F(DefaultCardOnModel, TheDetailTakesTheWidthItNeedsBeforeItWraps)
{
    // the width a card needs for its detail on one line: padding 12, the symbol, spacing 12, the line, then spacing
    // 12, the least gap of 8 and spacing 12 before the button, and padding 12
    const auto oneLineWidth = [](DefaultCard &card) {
        const QLabel *detail = card.detailLabel();
        const int line = static_cast<int>(std::ceil(QFontMetricsF(detail->font()).horizontalAdvance(detail->text())));
        return 12 + card.symbolView()->width() + 12 + line + 12 + 8 + 12 + card.button()->sizeHint().width() + 12;
    };
    struct Case {
        const char *name;
        bool compact;
        int narrower; ///< how much narrower than its one line the card is
        bool wraps;
    };
    const Case cases[] = {
        {"full, just wide enough", false, 0, false},
        {"full, a little short", false, 8, true},
        {"compact, short", true, 60, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget stage;
        auto *column = new QVBoxLayout(&stage);
        column->setContentsMargins(0, 0, 0, 0);
        auto *card = new DefaultCard(fx.model(), c.compact);
        column->addWidget(card);
        column->addStretch();
        stage.resize(oneLineWidth(*card) - c.narrower, 400);
        stage.show();
        column->activate();
        QCoreApplication::processEvents();
        const QLabel *detail = card->detailLabel();
        ASSERT_FALSE(detail->isHidden());
        const int oneLine = detail->heightForWidth(10000);
        EXPECT_EQ(detail->heightForWidth(detail->width()) > oneLine, c.wraps);
        // the texts take the whole room before the gap: the button stands 12 + 8 + 12 after them
        const int textsEnd = detail->mapTo(card, QPoint(detail->width(), 0)).x();
        EXPECT_EQ(card->button()->x() - textsEnd, 12 + 8 + 12);
        if (!c.wraps) {
            // 12 above and below the taller of the two lines and the button
            const int texts = card->titleLabel()->heightForWidth(10000) + 2 + oneLine;
            EXPECT_EQ(card->height(), 12 + std::max(texts, card->button()->height()) + 12);
        }
    }
}

TEST_F(DefaultCardOnModel, FollowsAChangeMadeElsewhere)
{
    DefaultCard card(fx.model(), true);
    hand("org.example.Slow.desktop");
    EXPECT_EQ(card.titleLabel()->text().toStdString(), "Slow Browser is your default browser");
    hand(std::nullopt);
    EXPECT_EQ(card.titleLabel()->text().toStdString(), "No browser is your default browser");
}

TEST_F(DefaultCardOnModel, ARefusedChangeSaysWhyUntilTheStatusMoves)
{
    BrantleModel &m = fx.model();
    DefaultCard card(m, true);
    calls->refuseWith = "a test run";
    card.button()->click();
    EXPECT_FALSE(m.status().isBrantle());
    EXPECT_EQ(shown(card),
        "Fast Browser is your default browser | not asked: a test run never changes a default app | [Make Default]");

    // another browser taking over is news: the old reason goes
    hand("org.example.Slow.desktop");
    EXPECT_EQ(card.failure(), "");
    EXPECT_EQ(shown(card),
        "Slow Browser is your default browser | Links skip Brantle until it's the default browser. | [Make Default]");

    calls->refuseWith.reset();
    card.button()->click();
    EXPECT_TRUE(m.status().isBrantle());
    EXPECT_EQ(shown(card), "Brantle is your default browser");
}

// Web links the desktop keeps here after a give-back (http pinned by a desktop's own list, https gone) are said as
// the Stop Using sheet says them, while any stay.
TEST_F(DefaultCardOnModel, WebLinksTheDesktopKeptAfterAGiveBackAreSaidAsStopUsingSaysThem)
{
    BrantleModel &m = fx.model();
    DefaultCard card(m, false);
    hand(std::string(self) + ".desktop");
    calls->refuseWith = "the desktop still opens {scheme} links with Brantle";
    ASSERT_EQ(card.face().action, DefaultCardFace::Action::giveBack);
    card.button()->click();
    calls->refuseWith.reset();
    // the desktop let https go, not http
    fx.registry.defaults["https"] = "org.example.Fast.desktop";
    m.role().refreshDefaultStatus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m.role().lastGiveBack());
    const std::vector<std::string> sheet = StopUsingSheet::resultLines(m, {*m.role().lastGiveBack()});
    ASSERT_EQ(sheet.size(), 1U);
    EXPECT_EQ(sheet.front().rfind("Web links stay with Brantle: ", 0), 0U) << sheet.front();
    EXPECT_EQ(shown(card), "Fast Browser is your default browser | " + sheet.front() + " | [Make Default]");

    // once no web link stays, the card says what it says for that status
    hand("org.example.Fast.desktop");
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(card),
        "Fast Browser is your default browser | Links skip Brantle until it's the default browser. | [Make Default]");
}

TEST_F(DefaultCardOnModel, TheSymbolCrossFadesUnlessMotionIsReduced)
{
    gantrix::Motion::setStillOverride(false);
    BrantleModel &m = fx.model();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        hand("org.example.Fast.desktop");
        DefaultCard card(m, true);
        gantrix::ViewEnv::setReduceMotionOverride(&card, reduced);
        // the first symbol is simply there
        EXPECT_EQ(card.symbolView()->fade(), nullptr);
        hand("com.gantrix.Brantle.desktop");
        EXPECT_EQ(card.symbolView()->symbol(), "checkmark.circle.fill");
        EXPECT_EQ(card.symbolView()->fade() != nullptr, !reduced);
    }
    gantrix::Motion::setStillOverride(std::nullopt);
}

} // namespace
