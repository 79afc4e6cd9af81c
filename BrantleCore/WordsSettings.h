// The settings window's texts: tab titles, the general, browsers, other links and extras tabs, their sheets and the
// profile search's messages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> settingsEntries();

/// The accessors, one a row of WordsSettings.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/WordsSettings.def"
#include "BrantleCore/WordsDeclare.inc"

} // namespace brantle::Words
