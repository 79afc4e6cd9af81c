// The desktop widget's configuration, its reading of the state file and its timeline.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/WidgetState.h"

/// The desktop widget's configuration, its reading of the state file and its timeline.
namespace brantle::BrantleWidget
{

/// The widget's kind.
inline constexpr std::string_view kind = "BrantleStatus";
/// Its display name and description (keys of its text table, with these English defaults).
inline constexpr std::string_view displayName = "Brantle";
inline constexpr std::string_view description =
    "Whether links go through your rules or straight to your fallback browser.";

/// The sizes the widget comes in.
enum class Family {
    small,
    medium,
};
/// The supported families, in order.
inline constexpr Family families[] = {Family::small, Family::medium};

/// The text of `key` in the widget's own text table for the user's language; the English default is the key.
std::string localized(std::string_view key);

/// The state shown when no file can be read: on, the default browser, "Safari" (its name in the widget's text
/// table), 3 rules, an empty key.
WidgetState sample();

/// The state file in `container` for `scheme`, decoded; nothing when it is missing, unreadable or not exactly the
/// state's form.
[[nodiscard]] std::optional<WidgetState> load(const std::filesystem::path &container, std::string_view scheme);
/// The state file of the maker's group folder for the own scheme; nothing as above or when there is no folder.
[[nodiscard]] std::optional<WidgetState> load();
/// The folder the state file lives in, when one can be named.
std::optional<std::filesystem::path> container();

/// One timeline entry.
struct Entry {
    std::chrono::system_clock::time_point date;
    WidgetState state;
};

/// When the widget asks for a new timeline by itself.
enum class ReloadPolicy {
    never,
};

/// A timeline: its entries and reload policy.
struct Timeline {
    std::vector<Entry> entries;
    ReloadPolicy policy = ReloadPolicy::never;
};

/// Makes the widget's entries; reads the file afresh at each request.
namespace Provider
{
/// Now with the sample state; never reads the file.
Entry placeholder();
/// Now with the file's state, or the sample when it gives nothing.
Entry snapshot();
/// Exactly one entry, made as the snapshot, and the policy "never".
Timeline timeline();
} // namespace Provider

/// The widget's own click target: "<scheme>://settings", when that is a URL.
std::optional<std::string> settingsURL(std::string_view scheme);

} // namespace brantle::BrantleWidget
