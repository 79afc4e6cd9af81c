// Fuzz target for parsing the app's own command links and writing them back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BrantleCore/OwnURL.h"

namespace
{

// a parsed command, written again and parsed back, must come out the same
void checkRoundTrip(const brantle::OwnURL &command, std::string_view scheme)
{
    const auto made = brantle::OwnURL::make(command, scheme);
    if (!made) {
        std::abort();
    }
    const auto again = brantle::OwnURL::parse(*made, scheme);
    if (!again || !(*again == command)) {
        std::abort();
    }
}

void exercise(const gantrix::Url &url)
{
    const std::string own = url.scheme();
    for (const std::string_view scheme : {std::string_view("brantle"), std::string_view(own)}) {
        if (const auto command = brantle::OwnURL::parse(url, scheme)) {
            checkRoundTrip(*command, own);
            const brantle::Source sender{brantle::Source::App{url.host().value_or("")}};
            if (const auto *open = std::get_if<brantle::OwnURL::Open>(&command->value)) {
                (void)brantle::OwnURL::trustedSource(open->source, sender);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto url = gantrix::Url::parse(text)) {
        exercise(*url);
    }
    if (const auto url = gantrix::Url::parseEncoding(text)) {
        exercise(*url);
    }
    return 0;
}
