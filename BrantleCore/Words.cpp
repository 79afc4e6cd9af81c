// The interface texts: lookup by key with English defaults, and the picker, tray, card and notice texts.
#include "BrantleCore/Words.h"

#include <array>

#include "GantrixKit/Bundle.h"

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/Words.def"
#include "BrantleCore/WordsDefine.inc"

const gantrix::Bundle &bundle()
{
    static const gantrix::Bundle found = gantrix::Bundle::require("BrantleCore");
    return found;
}

std::string text(const Entry &entry)
{
    return gantrix::Localizer::text(bundle(), entry.key, entry.english);
}

std::string format(const Entry &entry, std::initializer_list<gantrix::FormatArg> args)
{
    return gantrix::Localizer::fill(text(entry), args);
}

std::span<const Entry *const> interfaceEntries()
{
    return kEntries;
}

std::string rulesReset(long long count)
{
    if (count == 1) {
        return text(entry::ruleReset);
    }
    return format(entry::rulesReset, {count});
}

} // namespace brantle::Words
