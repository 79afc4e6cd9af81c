// The texts of the command-line programs: their help, their usage errors and what they say on stderr.
#include "BrantleCore/WordsCommands.h"

#include <array>

namespace brantle::Words
{

#define WORDS_TABLE "BrantleCore/WordsCommands.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> commandEntries()
{
    return kEntries;
}

} // namespace brantle::Words
