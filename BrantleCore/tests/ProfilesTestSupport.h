// Helpers of the profile tests: fixture file bytes and the ids and names of profiles read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"

namespace brantle::testing
{

/// The bytes of a fixture file under tests/data/profiles.
inline std::string profileFixture(const std::string &name)
{
    std::ifstream file(std::string(BRANTLE_SOURCE_DIR) + "/BrantleCore/tests/data/profiles/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

/// The id and name of each profile read from a browser's files, checking that each is found and not hidden.
inline std::vector<std::pair<std::string, std::string>> idsAndNames(const std::vector<Profile> &profiles)
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto &profile : profiles) {
        EXPECT_TRUE(profile.found);
        EXPECT_FALSE(profile.hidden);
        result.emplace_back(profile.id, profile.name);
    }
    return result;
}

} // namespace brantle::testing
