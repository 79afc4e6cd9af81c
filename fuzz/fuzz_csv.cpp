// Arbitrary bytes through the CSV reader, and every table read back from what the writer makes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "GantrixKit/Documents/CSV.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    gantrix::CSV::Table table = gantrix::CSV::parse(text);
    for (const gantrix::CSV::Row &row : table) {
        // the reader never makes a row without fields
        if (row.empty()) {
            std::abort();
        }
    }
    // a byte order mark at the very start of the written text is skipped on reading: the first field loses it
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    while (!table.empty() && table[0][0].starts_with(byteOrderMark)) {
        table[0][0].erase(0, byteOrderMark.size());
    }
    const std::string written = gantrix::CSV::text(table);
    if (gantrix::CSV::parse(written) != table || gantrix::CSV::text(gantrix::CSV::parse(written)) != written) {
        std::abort();
    }
    return 0;
}
