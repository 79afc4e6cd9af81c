// The texts of the errors the scripting actions answer with.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "BrantleCore/Words.h"

namespace brantle
{
enum class ProfileRefusal;
} // namespace brantle

/// The texts of the errors the application's actions (command line and D-Bus) answer with.
namespace brantle::Words
{

/// Every keyed text of the actions' errors.
std::span<const Entry *const> actionEntries();

/// Why a profile may not be used, as one sentence.
std::string profileRefusal(ProfileRefusal why);

/// The accessors, one a row of WordsActions.def: the text in the current language, its placeholders filled in.
#define WORDS_TABLE "BrantleCore/WordsActions.def"
#include "BrantleCore/WordsDeclare.inc"

} // namespace brantle::Words
