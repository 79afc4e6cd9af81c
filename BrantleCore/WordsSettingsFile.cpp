// The texts telling the user that the hand-edited settings file cannot be read.
#include "BrantleCore/WordsSettingsFile.h"

#include <array>

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/WordsSettingsFile.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> settingsFileEntries()
{
    return kEntries;
}

} // namespace brantle::Words
