// Arbitrary bytes through the URL parser and every accessor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "GantrixKit/Url.h"

namespace
{

void exercise(const gantrix::Url &url, std::string_view text)
{
    // an accepted URL keeps its text byte for byte
    if (url.absoluteString() != text) {
        std::abort();
    }
    (void)url.scheme();
    (void)url.isFileUrl();
    (void)url.host();
    (void)url.port();
    (void)url.user();
    (void)url.path();
    (void)url.lastPathComponent();
    (void)url.pathExtension();
    (void)url.fragment();
    (void)url.queryItems();
    const auto items = url.percentEncodedQueryItems();
    const auto query = url.query();
    if (items && query && gantrix::joinQueryItems(*items) != *query) {
        std::abort();
    }
    // putting the same query back gives the same text
    const auto same = url.withPercentEncodedQuery(query);
    if (!same || same->absoluteString() != text) {
        std::abort();
    }
    (void)url.withPercentEncodedQuery(std::nullopt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto url = gantrix::Url::parse(text)) {
        exercise(*url, text);
    }
    if (const auto encoded = gantrix::Url::parseEncoding(text)) {
        (void)encoded->host();
        (void)encoded->queryItems();
        // encoding leaves nothing more to encode
        const auto again = gantrix::Url::parseEncoding(encoded->absoluteString());
        if (!again || again->absoluteString() != encoded->absoluteString()) {
            std::abort();
        }
    }
    (void)gantrix::percentDecode(text);
    return 0;
}
