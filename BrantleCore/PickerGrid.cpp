// The picker grid's rows and columns for a number of choices.
#include "BrantleCore/PickerGrid.h"

namespace brantle::PickerGrid
{

namespace
{

int divideRoundingUp(int numerator, int denominator)
{
    return numerator / denominator + (numerator % denominator != 0 ? 1 : 0);
}

} // namespace

int rows(int count)
{
    if (count <= 0) {
        return 1;
    }
    return divideRoundingUp(count, maxColumns);
}

int columns(int count)
{
    if (count <= 0) {
        return 1;
    }
    return divideRoundingUp(count, rows(count));
}

} // namespace brantle::PickerGrid
