// The rules tab's and the rule editor's texts.
#include "BrantleCore/WordsRules.h"

#include <array>

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/WordsRules.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> rulesEntries()
{
    return kEntries;
}

} // namespace brantle::Words
