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
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardUnreadable()};
    case Outcome::ownerSilent:
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardOwnerSilent()};
    case Outcome::tooManyTypes:
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardTooManyTypes()};
    case Outcome::noText:
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardNoLink()};
    case Outcome::empty:
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardEmpty()};
    case Outcome::text:
        break;
    }
    const std::string text = gantrix::Text::trimmed(read.text, gantrix::Text::TrimSet::whitespacesAndNewlines);
    if (text.empty()) {
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardEmpty()};
    }
    // refused as a link too long from the bus or the command line is, before it is parsed
    if (text.size() > BrantleIntentError::maxLinkBytes) {
        return ClipboardLink{std::nullopt, BrantleIntentError::linkTooLong().what()};
    }
    const std::optional<gantrix::Url> url = gantrix::Url::parse(text);
    if (!url || (LinkKind::of(*url) != LinkKind::web() && LinkKind::of(*url) != LinkKind::mail())) {
        return ClipboardLink{std::nullopt, Words::notOpenedClipboardNoLink()};
    }
    return ClipboardLink{url, {}};
}

} // namespace brantle
