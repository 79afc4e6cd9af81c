// Reading the browsers' native-messaging frames and the link a message carries.
#include "BrantleNativeHost/NativeMessaging.h"

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

#include "BrantleShare/HandOff.h"

namespace brantle::NativeMessaging
{

FrameReader::FrameReader(ReadBytes read)
    : m_read(std::move(read))
{
}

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
    if (!readExactly(prefix.data(), prefix.size())) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, prefix.data(), prefix.size());
    if (length > maxMessage) {
        if (!skip(length)) {
            return std::nullopt;
        }
        return Frame{{}, true};
    }
    Frame frame;
    frame.bytes.resize(length);
    if (!readExactly(frame.bytes.data(), length)) {
        return std::nullopt;
    }
    return frame;
}

std::optional<std::string> linkOf(std::string_view message)
{
    const nlohmann::json json = nlohmann::json::parse(message, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto url = json.find("url");
    if (url == json.end() || !url->is_string()) {
        return std::nullopt;
    }
    std::string link = url->get<std::string>();
    if (!HandOff::mayHandOff(link)) {
        return std::nullopt;
    }
    return link;
}

std::optional<std::string> openURLFor(std::string_view message)
{
    const auto link = linkOf(message);
    return link ? HandOff::makeOpenURL(*link, "extension") : std::nullopt;
}

} // namespace brantle::NativeMessaging
