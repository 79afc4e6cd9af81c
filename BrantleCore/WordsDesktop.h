// The texts only the Linux desktop asks for: the update notice and why a default did not take.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle::Words
{

/// Every keyed text of this table, for checks that walk them all.
std::span<const Entry *const> desktopEntries();

/// The accessors, one a row of WordsDesktop.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/WordsDesktop.def"
#include "BrantleCore/WordsDeclare.inc"

} // namespace brantle::Words
