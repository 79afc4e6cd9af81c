// DebugOptions: the switches of check and test runs (isolated data, log file, pretended states).
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace brantle
{

/// Switches for check and test runs; every field is absent in a normal start.
struct DebugOptions {
    /// Carried with the model; no operation consults it.
    std::optional<std::set<std::string>> onlyOpen;
    /// The isolated browser-data root handed to every launch plan.
    std::optional<std::string> isolate;
    /// Switches the debug link log on, written to this file.
    std::optional<std::filesystem::path> logFile;
    /// Replaces the reading of the default handlers: true reads as this application, false as another browser.
    std::optional<bool> pretendDefault;
    /// Replaces the Accessibility check.
    std::optional<bool> pretendAccess;

    bool operator==(const DebugOptions &) const = default;
};

} // namespace brantle
