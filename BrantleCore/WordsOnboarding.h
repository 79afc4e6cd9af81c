// The first-run window's texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> onboardingEntries();

/// The accessors, one a row of WordsOnboarding.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/WordsOnboarding.def"
#include "BrantleCore/WordsDeclare.inc"

} // namespace brantle::Words
