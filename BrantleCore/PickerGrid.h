// The picker grid's rows and columns for a number of choices.
#pragma once

namespace brantle::PickerGrid
{

/// The most tiles in one row of the picker.
inline constexpr int maxColumns = 6;

/// Rows of the picker grid for `count` choices: at least 1.
[[nodiscard]] int rows(int count);

/// Columns of the picker grid for `count` choices, the tiles spread evenly over the rows: at least 1.
[[nodiscard]] int columns(int count);

} // namespace brantle::PickerGrid
