// The link one read of the clipboard gives, or why it gives none.
#include "Brantle/model/ClipboardLink.h"

#include "Brantle/model/BrantleIntentError.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/Text.h"
#include "Platform/ClipboardText.h"

namespace brantle
{

namespace
{

// enough of a line to tell what was copied
constexpr std::size_t shownBytes = 200;

std::string trimmed(const std::string &text)
{
    return gantrix::Text::trimmed(text, gantrix::Text::TrimSet::whitespacesAndNewlines);
}

// The first line of the text, cut short without splitting a character, control characters left out.
std::string firstLine(const std::string &text)
{
    std::string line = trimmed(text.substr(0, text.find_first_of("\r\n")));
    if (line.size() > shownBytes) {
        std::size_t end = shownBytes;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        line = line.substr(0, end) + "\u2026";
    }
    std::erase_if(line, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return line;
}

} // namespace

ClipboardLink ClipboardLink::of(const platform::ClipboardRead &read)
{
    using Outcome = platform::ClipboardRead::Outcome;
    switch (read.outcome) {
    case Outcome::unreadable:
        return ClipboardLink{std::nullopt, {}, Words::clipboardUnreadable()};
    case Outcome::ownerSilent:
        return ClipboardLink{std::nullopt, {}, Words::clipboardOwnerSilent()};
    case Outcome::tooManyTypes:
        return ClipboardLink{std::nullopt, {}, Words::clipboardTooManyTypes()};
    case Outcome::noText:
        return ClipboardLink{std::nullopt, {}, Words::clipboardNoLink()};
    case Outcome::empty:
        return ClipboardLink{std::nullopt, {}, Words::clipboardEmpty()};
    case Outcome::text:
        break;
    }
    const std::string text = trimmed(read.text);
    if (text.empty()) {
        return ClipboardLink{std::nullopt, {}, Words::clipboardEmpty()};
    }
    // refused as a link too long from the bus or the command line is, before it is parsed
    if (text.size() > BrantleIntentError::maxLinkBytes) {
        return ClipboardLink{std::nullopt, firstLine(text), BrantleIntentError::linkTooLong().what()};
    }
    const std::optional<gantrix::Url> url = gantrix::Url::parse(text);
    if (!url || (LinkKind::of(*url) != LinkKind::web() && LinkKind::of(*url) != LinkKind::mail())) {
        return ClipboardLink{std::nullopt, firstLine(text), Words::clipboardNoLink()};
    }
    return ClipboardLink{url, text, {}};
}

} // namespace brantle
