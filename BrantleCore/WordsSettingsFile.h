// What the user is told when the settings file was changed by hand and cannot be read.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> settingsFileEntries();

/// The accessors, one a row of WordsSettingsFile.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/WordsSettingsFile.def"
#include "BrantleCore/WordsDeclare.inc"

} // namespace brantle::Words
