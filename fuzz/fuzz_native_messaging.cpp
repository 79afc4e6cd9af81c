// Browser messages as the native host reads them: frames from any bytes, JSON from any frame. A link that is handed
// over must come back whole from the application's own reading of the URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "BrantleCore/OwnURL.h"
#include "BrantleNativeHost/NativeMessaging.h"
#include "BrantleShare/HandOff.h"
#include "GantrixKit/Url.h"

namespace
{

void check(const std::string &message)
{
    const auto link = brantle::NativeMessaging::linkOf(message);
    const auto open = brantle::NativeMessaging::openURLFor(message);
    if (!link) {
        if (open) {
            std::abort();
        }
        return;
    }
    if (!open) {
        return;
    }
    // the value between "url=" and "&from=" decodes to exactly the link
    const std::string start = "brantle://open?url=";
    const std::string end = "&from=extension";
    if (open->rfind(start, 0) != 0 || open->size() < start.size() + end.size()
        || open->compare(open->size() - end.size(), end.size(), end) != 0) {
        std::abort();
    }
    const auto decoded =
        gantrix::percentDecode(std::string_view(*open).substr(start.size(), open->size() - start.size() - end.size()));
    if (!decoded || *decoded != *link) {
        std::abort();
    }
    // and the application reads it as an open command from the extension
    const auto url = gantrix::Url::parseEncoding(*open);
    const auto command = url ? brantle::OwnURL::parse(*url, "brantle") : std::nullopt;
    const auto *opened = command ? std::get_if<brantle::OwnURL::Open>(&command->value) : nullptr;
    if (opened == nullptr || !std::holds_alternative<brantle::Source::BrowserExtension>(opened->source.value)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    // the whole input as one message, and as a stream of frames
    check(input);
    std::size_t at = 0;
    brantle::NativeMessaging::FrameReader reader([&](char *buffer, std::size_t want) {
        const std::size_t n = std::min(want, input.size() - at);
        std::memcpy(buffer, input.data() + at, n);
        at += n;
        return n;
    });
    while (const auto frame = reader.next()) {
        if (frame->refused && !frame->bytes.empty()) {
            std::abort();
        }
        check(frame->bytes);
    }
    // any UTF-8 text encodes, and decodes back to itself
    if (const auto encoded = brantle::HandOff::encodeLink(input)) {
        if (gantrix::percentDecode(*encoded) != input) {
            std::abort();
        }
    }
    return 0;
}
