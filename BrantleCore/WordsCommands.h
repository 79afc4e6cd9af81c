// The texts of the command-line programs: their help, their usage errors and what they say on stderr.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> commandEntries();

/// The accessors, one a row of WordsCommands.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/WordsCommands.def"
#include "BrantleCore/WordsDeclare.inc"

} // namespace brantle::Words
