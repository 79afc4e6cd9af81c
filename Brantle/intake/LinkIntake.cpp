// What is taken in as a link: absolute links with a scheme and absolute file paths; the rest refused.
#include "Brantle/intake/LinkIntake.h"

#include <algorithm>
#include <variant>

#include "Brantle/model/BrantleIntentError.h"
#include "BrantleCore/OwnURL.h"
#include "GantrixKit/Text.h"
#include "Platform/Launcher.h"

namespace brantle::LinkIntake
{

namespace
{

constexpr std::size_t shownBytes = 60;

constexpr std::string_view ownWord = "brantle";

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// True when the host part after "scheme://" holds a blank or a control character: no host name has one, and a
// link escaped around it would open somewhere else than the text shows.
bool blankInHost(std::string_view link)
{
    const auto start = link.find("://");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = link.substr(start + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    return std::any_of(authority.begin(), authority.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// True when `text` starts with `scheme` (any case) and its colon; never for an empty scheme.
bool isOfScheme(std::string_view text, std::string_view scheme)
{
    if (scheme.empty() || text.size() <= scheme.size() || text[scheme.size()] != ':') {
        return false;
    }
    return gantrix::Text::lowercased(text.substr(0, scheme.size())) == gantrix::Text::lowercased(scheme);
}

} // namespace

std::string shown(std::string_view text)
{
    std::size_t end = std::min(text.size(), shownBytes);
    // never cut a character in two
    while (end < text.size() && end > 0 && isContinuationByte(text[end])) {
        --end;
    }
    std::string out = "\u201C";
    // a control character is written as its code, as every message of the command line writes it
    constexpr char hex[] = "0123456789abcdef";
    for (const char c : text.substr(0, end)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
        } else {
            out.push_back(c);
        }
    }
    if (end < text.size()) {
        out += "\u2026";
    }
    return out + "\u201D";
}

gantrix::Url accepted(std::string_view text, std::string_view ownScheme)
{
    const bool own = isOfScheme(text, ownScheme);
    // judged before parsing: a huge text costs nothing more than its length
    if (text.size() > (own ? maxOwnURLBytes : BrantleIntentError::maxLinkBytes)) {
        throw BrantleIntentError::linkTooLong();
    }
    std::string link(text);
    if (text.starts_with('/')) {
        link = "file://" + gantrix::percentEncode(text, gantrix::CharacterSet::urlPathAllowed());
    } else if (!platform::isLinkArgument(text) || blankInHost(text)) {
        throw BrantleIntentError::notALinkOrFile(shown(text));
    }
    const std::optional<gantrix::Url> url = gantrix::Url::parseEncoding(link);
    if (!url || !platform::isLinkArgument(url->absoluteString())) {
        throw BrantleIntentError::notALinkOrFile(shown(text));
    }
    // escaping what a link cannot hold makes it longer; an own command's link is what reaches a program
    std::size_t measured = url->absoluteString().size();
    if (own) {
        if (const auto command = OwnURL::parse(*url, ownScheme)) {
            if (const auto *open = std::get_if<OwnURL::Open>(&command->value)) {
                measured = open->link.absoluteString().size();
            }
        }
    }
    if (measured > BrantleIntentError::maxLinkBytes) {
        throw BrantleIntentError::linkTooLong();
    }
    return *url;
}

void refuseTooMany(std::size_t count)
{
    if (count > BrantleIntentError::maxLinksAtOnce) {
        throw BrantleIntentError::tooManyLinks();
    }
}

std::vector<Taken> acceptedEach(const std::vector<std::string> &texts, std::string_view ownScheme)
{
    refuseTooMany(texts.size());
    std::vector<Taken> taken;
    taken.reserve(texts.size());
    for (const std::string &text : texts) {
        try {
            taken.emplace_back(accepted(text, ownScheme));
        } catch (const BrantleIntentError &refused) {
            taken.emplace_back(refused);
        }
    }
    return taken;
}

bool isOwnWord(std::string_view scheme)
{
    return gantrix::Text::lowercased(scheme).starts_with(ownWord);
}

std::optional<BrantleIntentError>
emptyCommand(const gantrix::Url &url, std::string_view ownScheme, std::optional<std::string_view> widgetKey)
{
    const std::optional<OwnURL> command = OwnURL::parse(url, ownScheme);
    const auto *pause = command ? std::get_if<OwnURL::Pause>(&command->value) : nullptr;
    const bool noCommand = !command && isOwnWord(url.scheme());
    // only the widget of this launch knows the key
    const bool keyless = pause != nullptr && (!pause->key || (widgetKey && *pause->key != *widgetKey));
    if (!noCommand && !keyless) {
        return std::nullopt;
    }
    return BrantleIntentError::notACommand(shown(url.absoluteString()), keyless);
}

std::vector<Taken>
judgedEach(const std::vector<std::string> &texts, std::string_view ownScheme, std::optional<std::string_view> widgetKey)
{
    std::vector<Taken> taken = acceptedEach(texts, ownScheme);
    for (Taken &each : taken) {
        if (const auto *url = std::get_if<gantrix::Url>(&each)) {
            if (auto why = emptyCommand(*url, ownScheme, widgetKey)) {
                each = std::move(*why);
            }
        }
    }
    return taken;
}

} // namespace brantle::LinkIntake
