// The browsers tab's edits of the browser preferences (order, picker switches) and the counts it shows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "BrantleCore/AppInfo.h"
#include "BrantleCore/BrantleSettings.h"

namespace brantle
{

class BrantleModel;

/// The browsers tab's edits of the browser preferences, each written through the model's settings setter with the
/// whole changed record, and the values the tab derives from the preferences.
namespace BrowserEdits
{

/// The footer's two counts: the picker's choices, and every browser with every stored profile of a browser that
/// has profiles, hidden ones included.
struct PickerCount {
    long long shown = 0;
    long long total = 0;
    bool operator==(const PickerCount &) const = default;
};

/// The counts for the tab's ordered list.
PickerCount pickerCount(const std::vector<AppInfo> &ordered, const BrowserPrefs &prefs);

/// What a browser's profile area offers, from its stored profiles, its problem and whether it is in the picker.
struct ProfileArea {
    bool shown = false; ///< the browser has profiles at all
    bool findProfiles = false; ///< in the button line
    bool addInButtons = false; ///< Add Profile… in the button line (no problem)
    bool showHideAll = false; ///< Show All and Hide All offered
    bool showAllEnabled = false;
    bool hideAllEnabled = false;
    bool problemLine = false; ///< the problem with Choose the Folder… and Add Profile…
    bool profilesEnabled = true; ///< the profile rows are live (else dimmed and disabled)
    bool operator==(const ProfileArea &) const = default;
};

/// The profile area of browser `id` with `problem` (none when its list was read or never tried).
ProfileArea profileArea(const std::string &id, const BrowserPrefs &prefs, bool hasProblem, bool inPicker);

/// Switches a browser into (true) or out of the picker: one write for each set it changes, as the tab's switch does.
void setShownInPicker(BrantleModel &model, const AppInfo &app, bool on);
/// Writes the whole order with the browser at `index` moved by `step` places; nothing past either end (false).
bool move(BrantleModel &model, const std::vector<AppInfo> &ordered, std::size_t index, int step);
/// Sets every stored profile of the browser shown or hidden; nothing without a stored list.
void setAllProfiles(BrantleModel &model, const std::string &app, bool shown);
/// Shows or hides the first stored profile with this id; nothing when it is not stored.
void setProfileShown(BrantleModel &model, const std::string &app, const std::string &profile, bool shown);
/// Removes every stored profile with this id; the record goes to the setter even when none was stored.
void removeProfile(BrantleModel &model, const std::string &app, const std::string &profile);

} // namespace BrowserEdits

} // namespace brantle
