// Fuzz target for reading the profiles of a Firefox-family profile-group database from arbitrary file bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "BrantleCore/FirefoxProfiles.h"
#include "BrantleCore/Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // the database is read from a file: one of this process's own, written again for each input
    static const std::filesystem::path database =
        std::filesystem::temp_directory_path() / ("fuzz-profile-groups-" + std::to_string(::getpid()) + ".sqlite");
    {
        std::ofstream out(database, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    try {
        const auto profiles = brantle::FirefoxProfiles::groups(database, "/home/u/.mozilla/firefox");
        for (const auto &profile : profiles) {
            // every profile read has a path and is marked as found
            if (profile.id.empty() || !profile.found || profile.hidden) {
                std::abort();
            }
        }
    } catch (const brantle::ProfileReadError &) {
        // a file that is no database, or holds no list, is refused by name
    }
    // gone after each input: a run leaves no database behind
    std::error_code ignored;
    std::filesystem::remove(database, ignored);
    return 0;
}
