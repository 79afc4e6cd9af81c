// Tests of the settings shell: TabScroll limits and scrolling, cards, rows, switches and tabs.
#include "GantrixUI/settings/SettingsShell.h"

#include <optional>

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// A block of content of a fixed height.
QWidget *block(int height)
{
    auto *widget = new QWidget;
    widget->setFixedSize(300, height);
    return widget;
}

std::vector<QLabel *> shownLabels(QWidget &widget)
{
    std::vector<QLabel *> shown;
    for (QLabel *label : widget.findChildren<QLabel *>()) {
        if (!label->isHidden()) {
            shown.push_back(label);
        }
    }
    return shown;
}

} // namespace

TEST(TabScroll, TheLimitIsTheSmallestVisibleScreenLess160AtMost600)
{
    EXPECT_EQ(TabScroll::maxHeight({1050, 700}), 540);
    EXPECT_EQ(TabScroll::maxHeight({700, 1050}), 540);
    EXPECT_EQ(TabScroll::maxHeight({900}), 600);
    EXPECT_EQ(TabScroll::maxHeight({}), 600);
    EXPECT_EQ(TabScroll::maxHeight({400}), 240);
}

TEST(TabScroll, IsAsTallAsItsContentAndScrollsOnlyBeyondTheLimit)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        int content;
        std::vector<double> screens;
        int height;
        bool scrolls;
        double measured;
    };
    const Case cases[] = {
        {300, {900}, 300, false, 300},
        {800, {900}, 600, true, 832}, // padded 32 below, which the measure includes
        {600, {900}, 600, false, 600},
        {601, {900}, 600, true, 633},
        {500, {1050, 700}, 500, false, 500},
        {560, {1050, 700}, 540, true, 592},
        {0, {900}, 1, false, 0}, // never less than 1 high
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        TabScroll scroll;
        scroll.setScreenHeightsOverride(c.screens);
        scroll.setContent(block(c.content));
        EXPECT_EQ(scroll.height(), c.height);
        EXPECT_EQ(scroll.scrolls(), c.scrolls);
        EXPECT_EQ(scroll.fades(), c.scrolls);
        EXPECT_EQ(scroll.measuredHeight(), c.measured);
    }
}

TEST(TabScroll, FollowsItsContentAsItGrowsAndIsReplaced)
{
    SeamTestSupport::ensureApplication();
    TabScroll scroll;
    scroll.setScreenHeightsOverride(std::vector<double>{900});
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(block(200));
    scroll.setContent(content);
    EXPECT_EQ(scroll.height(), 200);

    // a row appears: the next layout pass measures again
    layout->addWidget(block(500));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scroll.height(), 600);
    EXPECT_TRUE(scroll.scrolls());

    // new content replaces (and deletes) the old; scrolling and the fade go with it
    QPointer<QWidget> old = content;
    scroll.setContent(block(120));
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(scroll.height(), 120);
    EXPECT_FALSE(scroll.scrolls());
    EXPECT_FALSE(scroll.fades());
}

TEST(TabScroll, TurnsTheWheelOnlyWhileItScrolls)
{
    SeamTestSupport::ensureApplication();
    for (const int content : {300, 800}) {
        SCOPED_TRACE(content);
        TabScroll scroll;
        scroll.setScreenHeightsOverride(std::vector<double>{900});
        scroll.setContent(block(content));
        scroll.resize(320, scroll.height());
        scroll.show();
        auto *area = scroll.findChild<QAbstractScrollArea *>();
        ASSERT_TRUE(area);
        QWheelEvent wheel(QPointF(10, 10),
            QPointF(10, 10),
            QPoint(),
            QPoint(0, -120),
            Qt::NoButton,
            Qt::NoModifier,
            Qt::NoScrollPhase,
            false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
        // a tab that fits leaves the wheel to whatever holds it
        EXPECT_EQ(wheel.isAccepted(), content > 600);
        EXPECT_EQ(area->verticalScrollBar()->value() > 0, content > 600);
    }
}

TEST(SettingsCard, PutsAHairlineBetweenRowsAndAHeadingOnlyWithATitle)
{
    SeamTestSupport::ensureApplication();
    SettingsCard titled(QStringLiteral("Startup"));
    EXPECT_EQ(titled.findChildren<SectionLabel *>().size(), 1);
    EXPECT_EQ(titled.hairlineCount(), 0);
    titled.addRow(new SettingsRow(QStringLiteral("One"), std::nullopt));
    EXPECT_EQ(titled.hairlineCount(), 0);
    titled.addRow(new SettingsRow(QStringLiteral("Two"), std::nullopt));
    titled.addRow(new SettingsRow(QStringLiteral("Three"), std::nullopt));
    EXPECT_EQ(titled.rowCount(), 3);
    EXPECT_EQ(titled.hairlineCount(), 2);

    // a hidden row takes its hairline with it, first, middle or last
    const auto rows = titled.findChildren<SettingsRow *>();
    for (SettingsRow *row : rows) {
        row->hide();
        EXPECT_EQ(titled.hairlineCount(), 1);
        row->show();
        EXPECT_EQ(titled.hairlineCount(), 2);
    }

    // the rows after the first two go, with the hairline before them; the two kept keep theirs
    const QPointer<SettingsRow> first = rows.front();
    titled.clearRows(2);
    EXPECT_EQ(titled.rowCount(), 2);
    EXPECT_EQ(titled.hairlineCount(), 1);
    EXPECT_FALSE(first.isNull());
    titled.addRow(new SettingsRow(QStringLiteral("Four"), std::nullopt));
    EXPECT_EQ(titled.hairlineCount(), 2);

    titled.clearRows();
    EXPECT_EQ(titled.rowCount(), 0);
    EXPECT_EQ(titled.hairlineCount(), 0);
    titled.addRow(new SettingsRow(QStringLiteral("Again"), std::nullopt));
    EXPECT_EQ(titled.hairlineCount(), 0);

    SettingsCard plain;
    EXPECT_TRUE(plain.findChildren<SectionLabel *>().empty());
}

TEST(RowTitle, ShowsOnlyTheLinesThatHaveSomethingToSay)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        std::optional<QString> title;
        std::optional<QString> detail;
        std::vector<QString> shown;
        QString spoken;
    };
    const Case cases[] = {
        {QStringLiteral("Pause"), QString(), {QStringLiteral("Pause")}, QStringLiteral("Pause")},
        {std::nullopt, QStringLiteral("Only this"), {QStringLiteral("Only this")}, QStringLiteral("Only this")},
        {QStringLiteral("T"), QStringLiteral("D"), {QStringLiteral("T"), QStringLiteral("D")}, QStringLiteral("T, D")},
        {QString(), std::nullopt, {QString()}, QString()}, // an empty title still takes its line
        {std::nullopt, std::nullopt, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.value_or(QStringLiteral("<none>")).toStdString());
        RowTitle title(c.title, c.detail);
        std::vector<QString> shown;
        for (QLabel *label : shownLabels(title)) {
            shown.push_back(label->text());
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(title.accessibleName(), c.spoken);
    }
    RowTitle empty(QString(), std::nullopt);
    EXPECT_GT(empty.sizeHint().height(), 10);

    RowTitle changing(QStringLiteral("T"), std::nullopt);
    changing.setDetail(QStringLiteral("Now with a detail"));
    EXPECT_EQ(shownLabels(changing).size(), 2U);
    changing.setTitle(std::nullopt);
    EXPECT_EQ(shownLabels(changing).size(), 1U);
}

TEST(SettingsRow, ReplacesItsTrailingControl)
{
    SeamTestSupport::ensureApplication();
    auto *first = new QLabel(QStringLiteral("first"));
    SettingsRow row(QStringLiteral("Row"), std::nullopt, first);
    EXPECT_EQ(row.trailing(), first);
    QPointer<QLabel> old = first;
    auto *second = new QLabel(QStringLiteral("second"));
    row.setTrailing(second);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(row.trailing(), second);
    EXPECT_EQ(second->parentWidget(), &row);
}

TEST(SettingsSwitch, WritesTheBindingAndFollowsTheHost)
{
    SeamTestSupport::ensureApplication();
    bool value = false;
    std::vector<bool> writes;
    Binding<bool> binding{[&value] {
                              return value;
                          },
        [&](const bool &next) {
            writes.push_back(next);
            value = next;
        }};
    SettingsSwitch toggle(QStringLiteral("History"), QStringLiteral("Keeps the last links"), binding);
    toggle.resize(400, 60);
    EXPECT_FALSE(toggle.isOn());

    QTest::mouseClick(&toggle.toggle(), Qt::LeftButton);
    EXPECT_TRUE(value);
    EXPECT_TRUE(toggle.isOn());
    // a click on the row's label flips it too
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_FALSE(value);
    EXPECT_EQ(writes, (std::vector<bool>{true, false}));

    value = true;
    EXPECT_FALSE(toggle.isOn());
    toggle.refresh();
    EXPECT_TRUE(toggle.isOn());

    // a host that refuses the change keeps the switch where it was
    bool refused = false;
    SettingsSwitch stubborn(QStringLiteral("Locked"),
        std::nullopt,
        Binding<bool>{[&refused] {
                          return refused;
                      },
            [](const bool &) {}});
    QTest::mouseClick(&stubborn.toggle(), Qt::LeftButton);
    EXPECT_FALSE(stubborn.isOn());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&toggle.toggle())->text(QAccessible::Name),
        QStringLiteral("History"));
}

// The row's title is the switch's label: the switch's room (12, a gap of at least 8, 12) stands between them, on a
// wide row as on a narrow one whose title wraps.
TEST(SettingsSwitch, KeepsTheSwitchsRoomBetweenTitleAndTrack)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        int width;
        QString title;
    };
    const Case cases[] = {
        {460, QStringLiteral("History")},
        {240, QStringLiteral("Say when another app takes web links, in a title long enough to wrap")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        SettingsSwitch row(c.title, QStringLiteral("A detail line"), Binding<bool>::held(true));
        row.resize(c.width, row.heightForWidth(c.width) > 0 ? row.heightForWidth(c.width) : row.sizeHint().height());
        row.layout()->activate();
        const QRect title = row.rowTitle().geometry();
        const QRect toggle = row.toggle().geometry();
        EXPECT_EQ(toggle.left() - (title.right() + 1), 12 + 8 + 12);
        EXPECT_EQ(toggle.right() + 1, c.width);
        EXPECT_EQ(toggle.size(), QSize(38, 22));
    }
}

namespace
{
enum class Pane {
    general,
    about,
};
} // namespace

TEST(SettingsShell, ShowsTheChosenTabAndBuildsANewViewOnlyWhenItChanges)
{
    SeamTestSupport::ensureApplication();
    Pane pane = Pane::general;
    int builds = 0;
    SettingsShell shell(QStringLiteral("Brantle"),
        std::vector<Pane>{Pane::general, Pane::about},
        Binding<Pane>::to(pane),
        std::function<QString(const Pane &)>([](const Pane &p) {
            return p == Pane::general ? QStringLiteral("General") : QStringLiteral("About");
        }),
        560,
        std::function<QWidget *(const Pane &)>([&builds](const Pane &p) {
            ++builds;
            auto *label = new QLabel(p == Pane::general ? QStringLiteral("general tab") : QStringLiteral("about tab"));
            label->setObjectName(QStringLiteral("tab"));
            return label;
        }));
    EXPECT_EQ(shell.width(), 560);
    EXPECT_TRUE(ViewEnv::of(shell.scroll().content()).settingsGlass);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(shell.findChild<QLabel *>(QStringLiteral("tab"))->text(), QStringLiteral("general tab"));

    int emitted = 0;
    QObject::connect(&shell, &SettingsShell::selectionChanged, [&emitted] {
        ++emitted;
    });
    shell.picker().choose(1);
    EXPECT_EQ(pane, Pane::about);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(shell.findChild<QLabel *>(QStringLiteral("tab"))->text(), QStringLiteral("about tab"));

    shell.refresh(); // nothing changed: the view stays
    EXPECT_EQ(builds, 2);
    pane = Pane::general; // the host switches back
    shell.refresh();
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(shell.picker().selectedIndex(), 0);
    EXPECT_EQ(emitted, 1);
}

TEST(SettingsGlass, ReadsFalseOutsideTheShell)
{
    SeamTestSupport::ensureApplication();
    QWidget outside;
    EXPECT_FALSE(ViewEnv::of(&outside).settingsGlass);
}
