// The texts telling the user that the hand-edited settings file cannot be read.
#include "BrantleCore/WordsSettingsFile.h"

#include <array>

namespace brantle::Words
{

namespace
{

constexpr Entry kBrokenAt{"ui.settingsFileBrokenAt",
    "Brantle can't read its settings file (line %lld, column %lld). It keeps its current rules and won't save over "
    "the file until you fix it or change a setting."};
constexpr Entry kBroken{"ui.settingsFileBroken",
    "Brantle can't read its settings file: %@. It keeps its current rules and won't save over the file until you "
    "fix it or change a setting."};

constexpr std::array<const Entry *, 2> kEntries{&kBrokenAt, &kBroken};

} // namespace

std::span<const Entry *const> settingsFileEntries()
{
    return kEntries;
}

std::string settingsFileBrokenAt(long long line, long long column)
{
    return format(kBrokenAt, {line, column});
}

std::string settingsFileBroken(std::string_view why)
{
    return format(kBroken, {why});
}

} // namespace brantle::Words
