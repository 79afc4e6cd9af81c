// Arbitrary page-range text, with a page count from the first bytes, through the reader and the page filter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "GantrixKit/Documents/PageMarks.h"
#include "GantrixKit/Documents/PageRanges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // a count from -1,000 to 64,535, so that open ends stay cheap
    const std::int64_t count = static_cast<std::int64_t>(data[0] << 8 | data[1]) - 1000;
    const std::string_view text(reinterpret_cast<const char *>(data) + 2, size - 2);
    std::vector<gantrix::PageRange> ranges;
    try {
        ranges = gantrix::PageRanges::parse(text, count);
    } catch (const gantrix::PageRangeError &error) {
        if (const auto *range = std::get_if<gantrix::PageRangeError::OutOfRange>(&error.value())) {
            if (range->count != count || (range->page >= 1 && range->page <= count)) {
                std::abort();
            }
        }
        if (const auto *backwards = std::get_if<gantrix::PageRangeError::Backwards>(&error.value())) {
            if (backwards->last >= backwards->first) {
                std::abort();
            }
        }
        ranges.clear();
    }
    std::string labels;
    for (const gantrix::PageRange &range : ranges) {
        if (range.first < 1 || range.first > range.last || range.last > count) {
            std::abort();
        }
        labels += gantrix::PageRanges::label(range) + ",";
    }
    // the labels read back as the same ranges
    if (!ranges.empty() && gantrix::PageRanges::parse(labels, count) != ranges) {
        std::abort();
    }
    gantrix::PageMark mark({gantrix::PageMark::Content::Text{"{page}"}},
        gantrix::PageMark::Role::pageNumber,
        gantrix::PageMark::Slot::bottomCenter);
    mark.pages = std::string(text);
    if (const auto pages = gantrix::PageMarks::pages(mark, count)) {
        for (std::size_t i = 0; i < pages->size(); ++i) {
            if ((*pages)[i] < 0 || (*pages)[i] >= count || (i > 0 && (*pages)[i - 1] >= (*pages)[i])) {
                std::abort();
            }
        }
    }
    return 0;
}
