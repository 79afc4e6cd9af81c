// Reading the browsers' native-messaging frames and the link a message carries.
#include "BrantleNativeHost/NativeMessaging.h"

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

#include "BrantleCore/WordsCommands.h"
#include "BrantleShare/HandOff.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"
#include "GantrixKit/Url.h"

namespace brantle::NativeMessaging
{

FrameReader::FrameReader(ReadBytes read)
    : m_read(std::move(read))
{
}

// Calls `m_read` until `size` bytes have arrived, each call filling the gap left by the one
// before; a call returning 0 stops it with false, and whatever bytes came stay in `buffer`.
bool FrameReader::readExactly(char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = m_read(buffer + done, size - done);
        if (got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

// Only the first read tells a clean end from a cut one: 0 bytes there is the end of input with
// `m_truncated` left false, while 2 of 4 prefix bytes and then the end sets it.
bool FrameReader::readPrefix(char *buffer, std::size_t size)
{
    // the end of input between messages is the normal end; inside a length it is a cut message
    const std::size_t got = m_read(buffer, size);
    if (got == 0) {
        return false;
    }
    if (!readExactly(buffer + got, size - got)) {
        m_truncated = true;
        return false;
    }
    return true;
}

// Each read asks for at most 16 KiB, so skipping 40000 bytes reads 16384, 16384 and then 7232; an
// early end returns false.
bool FrameReader::skip(std::size_t size)
{
    // an oversized message is read past in small pieces, never held
    std::array<char, 16 * 1024> chunk{};
    while (size > 0) {
        const std::size_t want = std::min(size, chunk.size());
        const std::size_t got = m_read(chunk.data(), want);
        if (got == 0) {
            return false;
        }
        size -= got;
    }
    return true;
}

std::optional<FrameReader::Frame> FrameReader::next()
{
    std::array<char, sizeof(std::uint32_t)> prefix{};
    if (!readPrefix(prefix.data(), prefix.size())) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    // The length is copied in the machine's own byte order, the order native messaging sends it
    // in.
    std::memcpy(&length, prefix.data(), prefix.size());
    // An oversized message is consumed rather than left in the stream, so the next prefix is read
    // from the right place; the caller gets a frame with no bytes and its second member true.
    if (length > maxMessage) {
        if (!skip(length)) {
            m_truncated = true;
            return std::nullopt;
        }
        return Frame{{}, true};
    }
    Frame frame;
    // A length of 0 gives an empty frame, as `readExactly` succeeds at once.
    frame.bytes.resize(length);
    if (!readExactly(frame.bytes.data(), length)) {
        m_truncated = true;
        return std::nullopt;
    }
    return frame;
}

std::string describe(Dropped why)
{
    switch (why) {
    case Dropped::tooDeep:
        return Words::hostTooDeep();
    case Dropped::notUtf8:
        return Words::hostNotUtf8();
    case Dropped::notJson:
        return Words::hostNotJson();
    case Dropped::notObject:
        return Words::hostNotObject();
    case Dropped::noUrl:
        return Words::hostNoUrl();
    case Dropped::urlNotText:
        return Words::hostUrlNotText();
    case Dropped::nulInUrl:
        return Words::hostNulInUrl();
    case Dropped::notUrl:
        return Words::hostNotUrl();
    case Dropped::otherScheme:
        return Words::hostOtherScheme();
    }
    // Reached only for a value outside the named cases.
    return Words::hostNotUnderstood();
}

// The checks run cheapest and broadest first and the first to fail gives the reason: `[1]` is
// `notObject`, `{"url":5}` is `urlNotText`.
std::variant<std::string, Dropped> readLink(std::string_view message)
{
    // a message is at most 1 MiB, but a nesting that deep still costs the parser dearly
    if (gantrix::Json::nestsDeeperThan(message)) {
        return Dropped::tooDeep;
    }
    if (!gantrix::Text::isValidUtf8(message)) {
        return Dropped::notUtf8;
    }
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(message, nullptr, false);
    if (json.is_discarded()) {
        return Dropped::notJson;
    }
    if (!json.is_object()) {
        return Dropped::notObject;
    }
    const auto url = json.find("url");
    if (url == json.end()) {
        return Dropped::noUrl;
    }
    if (!url->is_string()) {
        return Dropped::urlNotText;
    }
    std::string link = url->get<std::string>();
    if (link.find('\0') != std::string::npos) {
        return Dropped::nulInUrl;
    }
    if (!gantrix::Url::parseEncoding(link)) {
        return Dropped::notUrl;
    }
    if (!HandOff::mayHandOff(link)) {
        return Dropped::otherScheme;
    }
    return link;
}

std::optional<std::string> linkOf(std::string_view message)
{
    // The reason a message was dropped is lost here; callers that need it use `readLink`.
    auto link = readLink(message);
    return std::holds_alternative<std::string>(link)
        ? std::optional<std::string>(std::get<std::string>(std::move(link)))
        : std::nullopt;
}

std::optional<std::string> openURLFor(std::string_view message)
{
    const auto link = linkOf(message);
    // No link gives no URL.
    return link ? HandOff::makeOpenURL(*link, "extension") : std::nullopt;
}

} // namespace brantle::NativeMessaging
