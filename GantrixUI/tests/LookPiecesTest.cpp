// Tests of NoticeCard, EmptyState, GlassProgress and KeyCap: layout, badges, announcing, sizes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QTest>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/EmptyState.h"
#include "GantrixUI/controls/KeyCap.h"
#include "GantrixUI/controls/NoticeCard.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassProgress.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// Records what the cards announce while it lives, instead of posting it.
struct Announcements {
    std::vector<QString> said;
    // Copied at construction so the destructor can put the real poster back and later tests post
    // normally.
    Announce::Poster saved = Announce::poster();

    Announcements()
    {
        SeamTestSupport::ensureApplication();
        // Only the text is kept; the target object and the integer argument are ignored.
        Announce::poster() = [this](QObject *, const std::string &text, int) {
            said.push_back(QString::fromStdString(text));
        };
    }
    ~Announcements() { Announce::poster() = saved; }
};

// Builds count actions titled "Action i", with the flag set on the first only. Each run appends
// its index to runs, which must outlive the actions.
std::vector<NoticeCard::Action> actions(int count, std::vector<int> *runs)
{
    std::vector<NoticeCard::Action> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({QStringLiteral("Action %1").arg(i), i == 0, [runs, i] {
                            runs->push_back(i);
                        }});
    }
    return list;
}

} // namespace

TEST(NoticeCard, KeepsTwoActionsAtTheTrailingEdge)
{
    Announcements announcements;
    std::vector<int> runs;
    // Three actions are passed at width 320, but the card keeps only the first two, as buttons in
    // the same order.
    NoticeCard three(NoticeOutcome::done, std::nullopt, QStringLiteral("Saved"), {}, {}, actions(3, &runs), {}, 320);
    ASSERT_EQ(three.actions().size(), 2U);
    ASSERT_EQ(three.actionButtons().size(), 2U);
    QAbstractButton *first = three.actionButtons()[0];
    QAbstractButton *second = three.actionButtons()[1];
    EXPECT_LT(first->x(), second->x());
    // the last pill ends at the card's trailing padding
    EXPECT_NEAR(second->geometry().right() + 1, three.cardRect().right() - 16, 1);
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(first, Qt::LeftButton);
    // Clicking the second and then the first gives {1, 0}, so each button runs its own action and
    // the third action never got a button.
    EXPECT_EQ(runs, (std::vector<int>{1, 0}));
    EXPECT_DOUBLE_EQ(three.cardRect().width(), 320);

    NoticeCard none(NoticeOutcome::done, std::nullopt, QStringLiteral("Saved"), {}, {}, {}, {}, 320);
    EXPECT_TRUE(none.actionButtons().empty());
    // without actions the card is only its padded top row
    EXPECT_DOUBLE_EQ(none.cardRect().height(), 14 + 32 + 14);
}

TEST(NoticeCard, BadgesByOutcome)
{
    using Badge = NoticeCard::Badge;
    EXPECT_EQ(NoticeCard::badge(NoticeOutcome::done, false), Badge::check);
    // For done, the flag switches the badge from check to symbol; failed shows a warning either
    // way.
    EXPECT_EQ(NoticeCard::badge(NoticeOutcome::done, true), Badge::symbol);
    EXPECT_EQ(NoticeCard::badge(NoticeOutcome::failed, true), Badge::warning);
    EXPECT_EQ(NoticeCard::badge(NoticeOutcome::failed, false), Badge::warning);
}

TEST(NoticeCard, AnnouncesItsTitleWhenShownButNotOffscreen)
{
    Announcements announcements;
    QWidget host;
    // Owned by host as its parent, so it is destroyed with host.
    auto *card = new NoticeCard(NoticeOutcome::done, std::nullopt, QStringLiteral("Saved"), {}, {}, {}, {}, 300, &host);
    host.show();
    EXPECT_EQ(announcements.said, (std::vector<QString>{QStringLiteral("Saved")}));
    // Repainting does not announce again; only the next show does, which makes the count two.
    card->update();
    host.hide();
    host.show();
    EXPECT_EQ(announcements.said.size(), 2U);

    QWidget offscreen;
    // Marking the parent offscreen stops its cards from announcing when shown.
    ViewEnv::setOffscreen(&offscreen, true);
    new NoticeCard(NoticeOutcome::failed, std::nullopt, QStringLiteral("Failed"), {}, {}, {}, {}, 300, &offscreen);
    offscreen.show();
    EXPECT_EQ(announcements.said.size(), 2U);
}

TEST(NoticeCard, CutsLongTextAfterTwoLinesAndLinksTheFolder)
{
    Announcements announcements;
    int opened = 0;
    const QString longText = QStringLiteral(
        "A long preview that goes on and on about the files that were written, far more than two lines of a narrow "
        "card can hold, so that the end of it must be cut");
    NoticeCard card(NoticeOutcome::done,
        std::string("doc.on.doc"),
        longText,
        longText,
        longText,
        {},
        NoticeCard::Folder{QStringLiteral("Exports"),
            [&] {
                ++opened;
            }},
        260);
    // Title, preview and detail are each cut to two lines, with the ellipsis character ending the
    // second.
    for (const QStringList &lines : {card.titleLines(), card.previewLines(), card.detailLines()}) {
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    }
    // the text column: the card less its padding, the badge, and the row's spacing on both sides of the trailing gap
    int columns = 0;
    // Finds the widgets whose accessible name is the full, uncut text. Each is 260-88=172 wide,
    // and exactly two such widgets exist.
    for (const QWidget *line : card.findChildren<QWidget *>()) {
        if (line->accessibleName() == longText) {
            EXPECT_EQ(line->width(), 260 - 88);
            ++columns;
        }
    }
    EXPECT_EQ(columns, 2);
    ASSERT_NE(card.folderLink(), nullptr);
    EXPECT_EQ(card.folderLink()->accessibleName().toStdString(), Copy::Doing::showFolder("Exports"));
    // The folder link's tooltip repeats its accessible name, which comes from the shared copy.
    EXPECT_EQ(card.folderLink()->toolTip(), card.folderLink()->accessibleName());
    QTest::mouseClick(card.folderLink(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST(EmptyState, HeadingLineAndOptionalButton)
{
    SeamTestSupport::ensureApplication();
    int runs = 0;
    EmptyState with("link",
        QStringLiteral("No rules yet"),
        QStringLiteral("Add one."),
        EmptyState::Action{QStringLiteral("Add Rule"),
            [&] {
                ++runs;
            }},
        true);
    // Sizing to heightForWidth at 420 lays the children out at that width before their geometry is
    // read.
    with.resize(420, with.heightForWidth(420));
    ASSERT_NE(with.actionButton(), nullptr);
    QTest::mouseClick(with.actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(with.titleLabel())->role(), QAccessible::Heading);
    // The line stays within 340 even though the view is 420 wide.
    EXPECT_LE(with.lineLabel()->width(), 340);
    EXPECT_GT(with.actionButton()->y(), with.lineLabel()->geometry().bottom());

    EmptyState without("magnifyingglass",
        QStringLiteral("Nothing matches"),
        QStringLiteral("Try fewer words."),
        std::nullopt,
        false);
    EXPECT_EQ(without.actionButton(), nullptr);
    without.resize(420, without.heightForWidth(420));
    // it ends with the line and its padding
    EXPECT_EQ(without.height(), without.lineLabel()->geometry().bottom() + 1 + 24);
    EXPECT_DOUBLE_EQ(without.illustrationRect().height(), 96);
}

TEST(GlassProgress, FillIsNeverNarrowerThanTheBarIsTall)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        double value;
        double fill;
        double fraction;
    };
    // The value is clamped to 0..1 and the fill is that fraction of 200, but never below the bar's
    // height of 8. So -0.5 gives max(0, 8)=8, 0.5 gives 100, and 2 gives 200. The accessible value
    // reports the clamped fraction.
    const Case cases[] = {{-0.5, 8, 0}, {0.5, 100, 0.5}, {2, 200, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        GlassProgress bar(c.value, QStringLiteral("Saving"), 8);
        bar.resize(200, 8);
        EXPECT_DOUBLE_EQ(bar.shownFillWidth(), c.fill);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&bar);
        EXPECT_EQ(element->role(), QAccessible::ProgressBar);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Saving"));
        EXPECT_DOUBLE_EQ(element->valueInterface()->currentValue().toDouble(), c.fraction);
        EXPECT_DOUBLE_EQ(element->valueInterface()->maximumValue().toDouble(), 1);
    }
    GlassProgress bar(0, QStringLiteral("Saving"), 8);
    bar.resize(200, 8);
    // A later setValue recomputes the fill: 0.25×200=50.
    bar.setValue(0.25);
    EXPECT_DOUBLE_EQ(bar.shownFillWidth(), 50);
}

TEST(KeyCap, IsAtLeastTwentySquareAndGrowsWithItsName)
{
    SeamTestSupport::ensureApplication();
    KeyCap one(QStringLiteral("1"));
    // A one-character cap is held at the 20×20 minimum.
    EXPECT_EQ(one.sizeHint(), QSize(20, 20));
    KeyCap name(QStringLiteral("Ctrl+Return"));
    // A longer name widens the cap but never makes it taller, and the name also serves as its
    // accessible name.
    EXPECT_GT(name.sizeHint().width(), 20);
    EXPECT_EQ(name.sizeHint().height(), 20);
    EXPECT_EQ(name.accessibleName(), QStringLiteral("Ctrl+Return"));
}
