// The interface texts: keyed entries with English defaults, and the picker, tray, card and notice texts.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "GantrixKit/Localizer.h"

namespace gantrix
{
class Bundle;
}

/// The routing core's table of interface texts: each a key with an English default, looked up at each call.
namespace brantle::Words
{

/// One keyed text: its key and its English default ("%@" stands for a text, "%lld" for a whole number).
struct Entry {
    std::string_view key;
    std::string_view english;

    bool operator==(const Entry &) const = default;
};

/// The core's resource bundle ("BrantleCore_BrantleCore.bundle"), found once per process; stops the process
/// with "unable to find bundle named BrantleCore_BrantleCore" when it is missing.
const gantrix::Bundle &bundle();

/// The text of `entry` in the current language, or its English default; placeholders are left as they are.
std::string text(const Entry &entry);
/// The text of `entry` with its placeholders filled in order of appearance.
std::string format(const Entry &entry, std::initializer_list<gantrix::FormatArg> args);

/// Every keyed text of the picker, menu-bar panel, default-browser card, notices and settings title.
std::span<const Entry *const> interfaceEntries();

/// The accessors, one a row of Words.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/Words.def"
#include "BrantleCore/WordsDeclare.inc"

/// "1 rule replaced by the starter rule." for 1, else "<count> rules replaced by the starter rule.".
std::string rulesReset(long long count);
/// Same as `rulesReset`.
inline std::string ruleReset(long long count)
{
    return rulesReset(count);
}

} // namespace brantle::Words
