// What is taken in as a link: absolute links with a scheme and absolute file paths; the rest refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Brantle/model/BrantleIntentError.h"
#include "GantrixKit/Url.h"

/// What the application takes in as links, from whichever door they come (the session bus, its own command line,
/// its own scheme): absolute links with a scheme, and absolute file paths as their file: links. Anything else is
/// refused before it can reach a rule, the picker or a program's command line.
namespace brantle::LinkIntake
{

/// The longest text of the application's own scheme taken: room for an "open" command whose link is as long as
/// a program can take with every byte escaped (three bytes each), and the command around it.
inline constexpr std::size_t maxOwnURLBytes = 3 * BrantleIntentError::maxLinkBytes + 1024;

/// The link a handed-over text stands for. Throws `BrantleIntentError`: linkTooLong for a text (or its link) longer
/// than a program can take as one argument, judged before it is parsed; a text of `ownScheme` (when given) may be
/// up to `maxOwnURLBytes` long, and the link its "open" command carries is what is measured then. notALinkOrFile
/// for text without a scheme that is no absolute path, or that makes no link.
gantrix::Url accepted(std::string_view text, std::string_view ownScheme = {});

/// One text of a hand-over: the link it stands for, or why it was not taken.
using Taken = std::variant<gantrix::Url, BrantleIntentError>;

/// Throws tooManyLinks for a hand-over of `count` texts, more than one takes at once.
void refuseTooMany(std::size_t count);

/// Each text of one hand-over on its own, in order (see `accepted`): a text refused costs none of the others.
/// Throws tooManyLinks, before any text is read, for more than the limit.
std::vector<Taken> acceptedEach(const std::vector<std::string> &texts, std::string_view ownScheme = {});

/// True for every scheme that begins with "brantle" (any case), whichever own scheme is configured: a link of such a
/// scheme is never routed as a link.
bool isOwnWord(std::string_view scheme);

/// notACommand when `url` is of the own scheme (or of a scheme `isOwnWord` claims) but carries no command it may
/// carry out: none, or a pause or resume whose key is not `widgetKey`. A process that cannot know the key passes none,
/// and then only a pause or resume without any key is refused. None for any other link.
std::optional<BrantleIntentError>
emptyCommand(const gantrix::Url &url, std::string_view ownScheme, std::optional<std::string_view> widgetKey);

/// Each text of one hand-over on its own (`acceptedEach`), a link of the own scheme that carries no command
/// (`emptyCommand`) refused too. Throws tooManyLinks as `acceptedEach` does.
std::vector<Taken> judgedEach(const std::vector<std::string> &texts,
    std::string_view ownScheme,
    std::optional<std::string_view> widgetKey);

/// A text as an error shows it back: at most 60 bytes (whole characters), control characters as "\xNN", quoted.
std::string shown(std::string_view text);

} // namespace brantle::LinkIntake
