// The settings window's texts: tab titles, each tab, their sheets and the profile search's messages.
#include "BrantleCore/WordsSettings.h"

#include <array>

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/WordsSettings.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> settingsEntries()
{
    return kEntries;
}

} // namespace brantle::Words
