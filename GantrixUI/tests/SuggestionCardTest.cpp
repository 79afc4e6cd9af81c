// Tests of SuggestionCard: its texts, open label and showing what it is given.
#include "GantrixUI/controls/SuggestionCard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "GantrixUI/controls/TickBox.h"
#include "SeamTestSupport.h"

using namespace gantrix;

TEST(SuggestionCard, CardTextAndOpenLabel)
{
    // Sizes are shown in decimal units: 0 gives "0 KB" and 1500000 gives "1.5 MB". With no size,
    // the size part is left out.
    EXPECT_EQ(SuggestionCard::cardText("Name", 0, "Reason"), "Name, 0 KB. Reason");
    EXPECT_EQ(SuggestionCard::cardText("Name", 1500000, "Reason"), "Name, 1.5 MB. Reason");
    EXPECT_EQ(SuggestionCard::cardText("Name", std::nullopt, "Reason"), "Name. Reason");
    EXPECT_EQ(SuggestionCard::openLabel("Show", "Name"), "Show, Name");
}

TEST(SuggestionCard, ShowsWhatItIsGiven)
{
    SeamTestSupport::ensureApplication();
    int toggles = 0;
    int opens = 0;
    SuggestionCard::Content content;
    content.title = "Old downloads";
    content.size = 2048;
    content.reason = "Not opened for a year.";
    // An empty detail string leads to no detail widget at all.
    content.detail = "";
    content.symbol = "folder";
    content.busy = "Measuring…";
    content.openTitle = "Show";
    content.chevron = true;
    content.tick = SuggestionCard::Tick{TickState::on, false, std::nullopt, [&toggles] {
                                            ++toggles;
                                        }};
    content.open = [&opens] {
        ++opens;
    };
    SuggestionCard card(content);
    // A size of 2048 reads as "2 KB" in the card's accessible name.
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Old downloads, 2 KB. Not opened for a year."));
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("detail")), nullptr);
    // A symbol is set here, yet this card shows none. The second card below, with no tick and a
    // detail, does show one.
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("symbol")), nullptr);
    EXPECT_NE(card.findChild<QWidget *>(QStringLiteral("busy")), nullptr);
    auto *tick = card.findChild<TickBox *>(QStringLiteral("tick"));
    ASSERT_NE(tick, nullptr);
    // The tick is named for accessibility by the card's title alone.
    EXPECT_EQ(tick->accessName(), QStringLiteral("Old downloads"));
    EXPECT_FALSE(tick->isEnabled()); // the card disables nothing beyond what it is told
    auto *open = card.findChild<QAbstractButton *>(QStringLiteral("open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Show, Old downloads"));
    // Clicking the open button runs the open function once.
    open->click();
    EXPECT_EQ(opens, 1);

    content.tick.reset();
    content.openTitle.reset();
    content.detail = "In Downloads";
    SuggestionCard plain(content);
    EXPECT_NE(plain.findChild<QWidget *>(QStringLiteral("symbol")), nullptr);
    // With openTitle reset, the card has no open button.
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("open")), nullptr);
    EXPECT_NE(plain.findChild<QWidget *>(QStringLiteral("detail")), nullptr);
}
