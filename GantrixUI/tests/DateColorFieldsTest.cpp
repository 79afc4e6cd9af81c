// Tests of GlassDatePicker and ColorLink: only user edits are written, one well follows the panel.
#include "GantrixUI/controls/DateColorFields.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QTest>

#include "SeamTestSupport.h"

using namespace gantrix;
using namespace std::chrono;

namespace
{

Date dayAt(int y, unsigned m, unsigned d, int hour = 12, int minute = 0)
{
    return sys_days(year_month_day(year(y), month(m), std::chrono::day(d))) + hours(hour) + minutes(minute);
}

} // namespace

TEST(GlassDatePicker, WritesOnlyTheUsersEdits)
{
    SeamTestSupport::ensureApplication();
    Date selection = dayAt(2024, 5, 10);
    int writes = 0;
    Binding<Date> binding{[&selection] {
                              return selection;
                          },
        [&selection, &writes](Date date) {
            ++writes;
            selection = date;
        }};
    GlassDatePicker picker("Due", binding, std::nullopt, false);
    EXPECT_EQ(picker.field()->date(), selection);
    EXPECT_EQ(picker.field()->accessibleName(), QStringLiteral("Due"));
    EXPECT_FALSE(picker.field()->displayFormat().contains(QStringLiteral("mm")));
    EXPECT_EQ(writes, 0);

    // an edit of the user reaches the host; handing the same date back changes nothing
    picker.field()->setDateTime(picker.field()->dateTime().addDays(1));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(selection, dayAt(2024, 5, 11));
    picker.apply("Due", binding, std::nullopt, true);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(picker.field()->displayFormat().contains(QStringLiteral("mm")));

    // an earliest date after the bound one: the bound date is shown as it is and not corrected
    picker.apply("Due", binding, dayAt(2025, 1, 1), true);
    EXPECT_EQ(picker.field()->date(), dayAt(2024, 5, 11));
    EXPECT_EQ(selection, dayAt(2024, 5, 11));
    EXPECT_EQ(writes, 1);
}

TEST(ColorLink, OnlyTheCurrentWellFollowsThePanel)
{
    SeamTestSupport::ensureApplication();
    QColor a = Qt::red;
    QColor b = Qt::blue;
    auto wellA = std::make_unique<GlassColorWell>("A", Binding<QColor>::to(a), false);
    auto wellB = std::make_unique<GlassColorWell>("B", Binding<QColor>::to(b), true);
    QColorDialog &panel = ColorLink::panel();

    wellA->click();
    EXPECT_EQ(ColorLink::current(), wellA->link());
    EXPECT_FALSE(panel.testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(panel.currentColor(), QColor(Qt::red));
    panel.setCurrentColor(Qt::green);
    EXPECT_EQ(a, QColor(Qt::green));

    wellB->click();
    EXPECT_TRUE(panel.testOption(QColorDialog::ShowAlphaChannel));
    panel.setCurrentColor(Qt::yellow);
    EXPECT_EQ(b, QColor(Qt::yellow));
    EXPECT_EQ(a, QColor(Qt::green)); // A keeps its last colour
    EXPECT_TRUE(wellA->link()->isListening());

    // clicking twice listens once: one change reaches the well once
    int picks = 0;
    QColor counted = Qt::black;
    GlassColorWell wellC("C",
        {[&counted] {
             return counted;
         },
            [&counted, &picks](QColor color) {
                ++picks;
                counted = color;
            }},
        false);
    wellC.click();
    wellC.click();
    panel.setCurrentColor(Qt::cyan);
    EXPECT_EQ(picks, 1);

    // the current well goes away: later changes feed no well
    wellC.link()->stop();
    EXPECT_EQ(ColorLink::current(), nullptr);
    EXPECT_FALSE(wellC.link()->isListening());
    panel.setCurrentColor(Qt::magenta);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(b, QColor(Qt::yellow));

    // stopping a well that is not current leaves the current one alone
    wellB->click();
    wellA->link()->stop();
    EXPECT_EQ(ColorLink::current(), wellB->link());
    wellB.reset(); // a freed link is no longer current
    EXPECT_EQ(ColorLink::current(), nullptr);
    panel.hide();
}
