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

/// "Brantle can't read its settings file (line <n>, column <n>). ..."
std::string settingsFileBrokenAt(long long line, long long column);
/// "Brantle can't read its settings file: <why>. ..."
std::string settingsFileBroken(std::string_view why);

} // namespace brantle::Words
