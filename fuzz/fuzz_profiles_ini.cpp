// Fuzz target for reading Firefox-family profiles.ini files and merging profile lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "BrantleCore/FirefoxProfiles.h"
#include "BrantleCore/Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view ini(reinterpret_cast<const char *>(data), size);
    const auto profiles = brantle::FirefoxProfiles::parse(ini, "/home/u/.mozilla/firefox");
    for (const auto &profile : profiles) {
        // every profile read from the file has a path and is marked as found
        if (profile.id.empty() || !profile.found || profile.hidden) {
            std::abort();
        }
    }
    // merging a reading into itself keeps every profile
    if (brantle::Profiles::merge(profiles, profiles).size() != profiles.size()) {
        std::abort();
    }
    return 0;
}
