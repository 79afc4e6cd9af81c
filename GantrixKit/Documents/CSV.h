// Comma-separated text: cell quoting, whole-table writing and lenient reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// Comma-separated text: comma, double quote and CR LF on writing; read leniently. Every field is text, rows may
/// differ in length, and there is no header row.
namespace CSV
{

/// A row of fields.
using Row = std::vector<std::string>;
/// A table of rows.
using Table = std::vector<Row>;

/// The field as written: in double quotes with inner quotes doubled when it holds a comma, a double quote, a CR or
/// a LF; otherwise unchanged (an empty field is written as nothing).
std::string cell(std::string_view field);

/// The whole text: each row's cells joined by ",", every row (the last too) closed by CR LF; "" for no rows.
std::string text(const Table &table);

/// The table read from `text` (UTF-8): LF, CR LF and a lone CR end a row; a double quote anywhere opens a quoted
/// stretch, in which "" is one quote and everything else (commas and line ends too) is kept; text after a closing
/// quote continues the field. A line end at the very end adds no empty row. One UTF-8 byte order mark at the very
/// start is skipped. Never fails: an unterminated quote runs to the end of the text.
Table parse(std::string_view text);

} // namespace CSV
} // namespace gantrix
