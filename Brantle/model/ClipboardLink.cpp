// The link one read of the clipboard gives, or why it gives none.
#include "Brantle/model/ClipboardLink.h"

#include "Brantle/model/BrantleIntentError.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/Text.h"
#include "Platform/ClipboardText.h"

namespace brantle
{

ClipboardLink ClipboardLink::of(const platform::ClipboardRead &read)
{
    using Outcome = platform::ClipboardRead::Outcome;
    switch (read.outcome) {
    case Outcome::unreadable:
        return ClipboardLink{std::nullopt, Words::clipboardUnreadable()};
    case Outcome::ownerSilent:
        return ClipboardLink{std::nullopt, Words::clipboardOwnerSilent()};
    case Outcome::tooManyTypes:
        return ClipboardLink{std::nullopt, Words::clipboardTooManyTypes()};
    case Outcome::noText:
        return ClipboardLink{std::nullopt, Words::clipboardNoLink()};
    case Outcome::empty:
        return ClipboardLink{std::nullopt, Words::clipboardEmpty()};
    case Outcome::text:
        break;
    }
    const std::string text = gantrix::Text::trimmed(read.text, gantrix::Text::TrimSet::whitespacesAndNewlines);
    if (text.empty()) {
        return ClipboardLink{std::nullopt, Words::clipboardEmpty()};
    }
    // refused as a link too long from the bus or the command line is, before it is parsed
    if (text.size() > BrantleIntentError::maxLinkBytes) {
        return ClipboardLink{std::nullopt, BrantleIntentError::linkTooLong().what()};
    }
    const std::optional<gantrix::Url> url = gantrix::Url::parse(text);
    if (!url || (LinkKind::of(*url) != LinkKind::web() && LinkKind::of(*url) != LinkKind::mail())) {
        return ClipboardLink{std::nullopt, Words::clipboardNoLink()};
    }
    return ClipboardLink{url, {}};
}

} // namespace brantle
