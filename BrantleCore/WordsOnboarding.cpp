// The first-run window's texts.
#include "BrantleCore/WordsOnboarding.h"

#include <array>

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/WordsOnboarding.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> onboardingEntries()
{
    return kEntries;
}

} // namespace brantle::Words
