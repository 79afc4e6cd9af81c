// BrantleSettings: everything remembered between runs, with Profile, BrowserPrefs and lenient lists.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "BrantleCore/Fallback.h"
#include "BrantleCore/Rule.h"
#include "GantrixKit/Base64.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Shortcut.h"

namespace brantle
{

/// One browser profile known to the application.
struct Profile {
    /// The profile's identity inside its browser (a Chromium profile folder name, a Firefox profile path).
    std::string id;
    std::string name;
    /// Read from the browser's own files; false when added by hand.
    bool found = false;
    /// Left out of the picker.
    bool hidden = false;

    /// Reads {"id", "name", "found", "hidden"} strictly; throws gantrix::DecodingError otherwise.
    static Profile fromJson(const nlohmann::json &json);
    /// The stored form, all four members.
    nlohmann::json toJson() const;

    bool operator==(const Profile &) const = default;
};

/// The user's preferences for the list of browsers.
struct BrowserPrefs {
    /// Bundle identifiers in the user's order; browsers not listed follow.
    std::vector<std::string> order;
    /// Browsers left out of the picker.
    std::set<std::string> hidden;
    /// Stray copies the user chose to show anyway.
    std::set<std::string> shown;
    /// Each browser's profiles, in display order.
    std::map<std::string, std::vector<Profile>> profiles;
    /// Each browser's chosen data-folder grant: opaque bytes of the application's, never read by the core.
    std::map<std::string, gantrix::Bytes> folders;

    /// Reads an object leniently, one member at a time (a bad member is empty; "profiles" and "folders" are read
    /// whole); throws gantrix::DecodingError only when the value is no object.
    static BrowserPrefs fromJson(const nlohmann::json &json);
    /// The stored form, all five members ("folders" as Base64 text).
    nlohmann::json toJson() const;

    bool operator==(const BrowserPrefs &) const = default;
};

/// A list read element by element: elements that cannot be read are skipped, the others kept in order.
template<class T>
struct Lenient {
    /// Stands in for an element that cannot be read; reading it consumes the element and never fails.
    struct Skip {
        /// Always succeeds.
        static Skip fromJson(const nlohmann::json &) { return {}; }
    };

    std::vector<T> items;

    /// Reads a JSON array with T::fromJson per element; throws gantrix::DecodingError only when it is no array.
    static Lenient fromJson(const nlohmann::json &json)
    {
        const nlohmann::json &array = gantrix::Json::asArray(json);
        Lenient result;
        const std::size_t count = gantrix::Json::arraySize(array);
        for (std::size_t i = 0; i < count; ++i) {
            const nlohmann::json &element = gantrix::Json::element(array, i);
            try {
                result.items.push_back(T::fromJson(element));
            } catch (const gantrix::DecodingError &) {
                // the index moves on whatever happens, so a bad element is passed over exactly once
                (void)Skip::fromJson(element);
            }
        }
        return result;
    }

    bool operator==(const Lenient &) const = default;
};

/// Everything the application remembers between runs, stored as "settings.json".
struct BrantleSettings {
    /// The user's rules, tried in list order.
    std::vector<Rule> rules = starterRules();
    /// What each kind of link (by its raw value) does when no rule decides.
    std::map<std::string, Fallback> fallbacks = defaultFallbacks();
    /// Every link goes straight to its kind's fallback application.
    bool paused = false;
    /// Strip tracking parameters from web links before routing.
    bool cleanTracking = false;
    /// Keep the in-memory list of the last links.
    bool keepHistory = true;
    BrowserPrefs browsers;
    /// The global hot key that routes the link on the clipboard.
    std::optional<gantrix::Shortcut> clipboardShortcut;
    /// The application that handled each kind of link before this one took over.
    std::map<std::string, std::string> previousHandlers;
    /// Show the menu-bar icon.
    bool showIcon = true;
    /// The first-run window has been completed.
    bool onboarded = false;
    /// Tell the user when the application stops being the default browser.
    bool noticeLostDefault = true;

    /// The one starter rule: web links clicked with option held show the picker. Built once.
    static const std::vector<Rule> &starterRules();
    /// The default fallbacks: "web" shows the picker.
    static std::map<std::string, Fallback> defaultFallbacks();

    /// Reads the stored form leniently: each member in its own attempt, a missing or bad one keeping its default;
    /// "rules" rule by rule. Throws gantrix::DecodingError only when the value is no object.
    static BrantleSettings fromJson(const nlohmann::json &json);
    /// The stored form: every member, "clipboardShortcut" only when set.
    nlohmann::json toJson() const;

    bool operator==(const BrantleSettings &) const = default;
};

} // namespace brantle

/// Hashes a profile over its id, name, found and hidden, in that order.
template<>
struct std::hash<brantle::Profile> {
    std::size_t operator()(const brantle::Profile &profile) const noexcept
    {
        std::size_t seed = 0;
        const auto mix = [&seed](std::size_t value) {
            seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(std::hash<std::string>{}(profile.id));
        mix(std::hash<std::string>{}(profile.name));
        mix(std::hash<bool>{}(profile.found));
        mix(std::hash<bool>{}(profile.hidden));
        return seed;
    }
};
