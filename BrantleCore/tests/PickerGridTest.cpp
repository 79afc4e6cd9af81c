// Tests of PickerGrid: tiles spread evenly over rows.
#include "BrantleCore/PickerGrid.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

// A count of zero or less still gets a one-by-one grid, and up to six tiles fit one row. After
// that, rows grow so that columns stay within maxColumns; for example, 13 tiles take 3 rows of 5
// columns.
TEST(PickerGrid, SpreadsTilesEvenlyOverRows)
{
    struct Case {
        int count;
        int rows;
        int columns;
    };
    const Case cases[] = {
        {-3, 1, 1},
        {0, 1, 1},
        {1, 1, 1},
        {5, 1, 5},
        {6, 1, 6},
        {7, 2, 4},
        {12, 2, 6},
        {13, 3, 5},
        {19, 4, 5},
        {25, 5, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(PickerGrid::rows(c.count), c.rows);
        EXPECT_EQ(PickerGrid::columns(c.count), c.columns);
        EXPECT_LE(PickerGrid::columns(c.count), PickerGrid::maxColumns);
    }
}

} // namespace
} // namespace brantle
