// Registers a main-bundle dictionary for one test and puts the previous one back.
#pragma once

#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"

namespace testsupport
{

/// The main bundle's information `info` while it lives; the one before comes back after.
class MainInfo
{
public:
    explicit MainInfo(const nlohmann::json &info)
        : m_saved(gantrix::Bundle::mainInfo())
    {
        gantrix::Bundle::registerMainInfo(info);
    }
    ~MainInfo() { gantrix::Bundle::registerMainInfo(m_saved); }
    MainInfo(const MainInfo &) = delete;
    MainInfo &operator=(const MainInfo &) = delete;

private:
    nlohmann::json m_saved;
};

} // namespace testsupport
