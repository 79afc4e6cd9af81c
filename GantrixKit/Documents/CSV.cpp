// Comma-separated text: writes quoted cells and rows, and reads tables leniently.
#include "GantrixKit/Documents/CSV.h"

namespace gantrix::CSV
{

std::string cell(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(field);
    }
    std::string written;
    written.reserve(field.size() + 2);
    written += '"';
    for (const char c : field) {
        if (c == '"') {
            written += '"';
        }
        written += c;
    }
    written += '"';
    return written;
}

std::string text(const Table &table)
{
    std::string written;
    for (const Row &row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                written += ',';
            }
            written += cell(row[i]);
        }
        written += "\r\n";
    }
    return written;
}

Table parse(std::string_view text)
{
    // spreadsheet programs put a byte order mark in front; it is no part of the first field
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    Table rows;
    Row row;
    std::string field;
    bool quoted = false;
    // the separators are ASCII, so walking bytes never splits a UTF-8 sequence that matters
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            quoted = true;
            break;
        case ',':
            row.push_back(std::move(field));
            field.clear();
            break;
        case '\r':
        case '\n':
            // CR LF is one line end, never two
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            break;
        default:
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace gantrix::CSV
