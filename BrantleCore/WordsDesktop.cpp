// The texts only the Linux desktop asks for: the update notice and why a default did not take.
#include "BrantleCore/WordsDesktop.h"

#include <array>

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/WordsDesktop.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> desktopEntries()
{
    return kEntries;
}

} // namespace brantle::Words
