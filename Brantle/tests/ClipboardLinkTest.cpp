/*
 * Checks ClipboardLink::of against a table of clipboard reads, each giving the read's outcome, its
 * text and a detail string. Each row expects either the absolute string of the opened link or the
 * not-opened text shown to the user, never both. Accepted text has its surrounding blanks trimmed.
 * Blank text, a file link, text over two lines and text past the byte limit are each turned away
 * with their own reason.
 */
#include "Brantle/model/ClipboardLink.h"

#include <string>

#include <gtest/gtest.h>

#include "Brantle/model/BrantleIntentError.h"
#include "BrantleCore/Words.h"
#include "Platform/ClipboardText.h"

using namespace brantle;

TEST(ClipboardLink, TakesOnlyWebAndMailLinksAndSaysWhyElse)
{
    using Outcome = platform::ClipboardRead::Outcome;
    // one byte past what a program can be handed, as the bus and the command line refuse it
    const std::string longLink = "https://x.test/" + std::string(BrantleIntentError::maxLinkBytes - 14, 'a');
    // A row sets link or notOpened, not both; an empty notOpened means nothing was said, and a
    // nullopt link means no link was opened.
    struct Case {
        const char *name;
        platform::ClipboardRead read;
        std::optional<std::string> link;
        std::string notOpened;
    };
    const Case cases[] = {
        {"a link", {Outcome::text, " https://x.test/a\n", {}}, "https://x.test/a", {}},
        {"a mail link", {Outcome::text, "mailto:a@x.test", {}}, "mailto:a@x.test", {}},
        {"nothing on it", {Outcome::empty, {}, {}}, std::nullopt, Words::notOpenedClipboardEmpty()},
        {"only blanks", {Outcome::text, " \n\t", {}}, std::nullopt, Words::notOpenedClipboardEmpty()},
        {"an image", {Outcome::noText, {}, {}}, std::nullopt, Words::notOpenedClipboardNoLink()},
        {"no way to read it", {Outcome::unreadable, {}, "none"}, std::nullopt, Words::notOpenedClipboardUnreadable()},
        {"the owner never answered",
            {Outcome::ownerSilent, {}, "late"},
            std::nullopt,
            Words::notOpenedClipboardOwnerSilent()},
        {"thousands of types dropped on the way",
            {Outcome::tooManyTypes, {}, "closed"},
            std::nullopt,
            Words::notOpenedClipboardTooManyTypes()},
        {"a file link", {Outcome::text, "file:///tmp/a", {}}, std::nullopt, Words::notOpenedClipboardNoLink()},
        {"two lines",
            {Outcome::text, "see this\nhttps://x.test/", {}},
            std::nullopt,
            Words::notOpenedClipboardNoLink()},
        {"a link too long", {Outcome::text, longLink, {}}, std::nullopt, BrantleIntentError::linkTooLong().what()},
        {"a link just short enough",
            {Outcome::text, longLink.substr(0, longLink.size() - 1), {}},
            longLink.substr(0, longLink.size() - 1),
            {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The detail strings ("none", "late", "closed") differ per row, but the expected reason
        // depends only on the outcome.
        const ClipboardLink found = ClipboardLink::of(c.read);
        // Maps a found link to its absolute string so that no link compares equal to nullopt and a
        // found one must match the expected text byte for byte.
        EXPECT_EQ(found.link ? std::optional(found.link->absoluteString()) : std::nullopt, c.link);
        EXPECT_EQ(found.notOpened, c.notOpened);
    }
}
