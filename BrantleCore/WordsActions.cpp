// The texts of the errors the scripting actions answer with.
#include "BrantleCore/WordsActions.h"

#include <array>

#include "BrantleCore/LaunchPlan.h"

namespace brantle::Words
{

// The include supplies kEntries and the entry:: values used below, built from this table.
#define WORDS_TABLE "BrantleCore/WordsActions.def"
#include "BrantleCore/WordsDefine.inc"

std::span<const Entry *const> actionEntries()
{
    return kEntries;
}

std::string profileRefusal(ProfileRefusal why)
{
    // readAsOption breaks out of the switch to the final return, and so does any value the switch
    // does not name, so every such value gets the option sentence.
    switch (why) {
    case ProfileRefusal::nulCharacter:
        return Words::text(entry::profileNul);
    case ProfileRefusal::leavesDataFolder:
        return Words::text(entry::profileLeaves);
    case ProfileRefusal::readAsOption:
        break;
    }
    return Words::text(entry::profileOption);
}

} // namespace brantle::Words
