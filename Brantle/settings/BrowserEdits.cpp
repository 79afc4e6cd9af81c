// The browsers tab's edits of the browser preferences (order, picker switches) and the counts it shows.
#include "Brantle/settings/BrowserEdits.h"

#include <algorithm>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/Browsers.h"

namespace brantle::BrowserEdits
{

namespace
{

// Keeps the given order, so the ids line up index for index with the list the tab shows.
std::vector<std::string> idsOf(const std::vector<AppInfo> &ordered)
{
    std::vector<std::string> ids;
    ids.reserve(ordered.size());
    for (const AppInfo &app : ordered) {
        ids.push_back(app.id);
    }
    return ids;
}

// Replaces the whole stored order with the list given, not a single moved entry.
void writeOrder(BrantleModel &model, std::vector<std::string> order)
{
    model.editSettings([&order](BrantleSettings &settings) {
        settings.browsers.order = std::move(order);
    });
}

} // namespace

// For example, Safari with no profile support plus a Chromium-family browser with 3 stored
// profiles gives total 1 + 1 + 3 = 5. shown is then the number of picker choices left after
// hiding.
PickerCount pickerCount(const std::vector<AppInfo> &ordered, const BrowserPrefs &prefs)
{
    PickerCount count;
    for (const AppInfo &app : ordered) {
        ++count.total;
        // profiles stored for a browser that cannot open them are never offered, so they are not counted
        if (Browsers::supportsProfiles(app.id)) {
            const auto stored = prefs.profiles.find(app.id);
            // A browser with profile support but no stored list adds only itself.
            count.total += stored == prefs.profiles.end() ? 0 : static_cast<long long>(stored->second.size());
        }
    }
    // shown comes from the same visible-then-choices chain the picker uses, so it counts profiles
    // as separate choices where the picker does.
    count.shown = static_cast<long long>(Browsers::choices(Browsers::visible(ordered, prefs), prefs).size());
    return count;
}

ProfileArea profileArea(const std::string &id, const BrowserPrefs &prefs, bool hasProblem, bool inPicker)
{
    ProfileArea area;
    area.shown = Browsers::supportsProfiles(id);
    if (!area.shown) {
        return area;
    }
    const auto stored = prefs.profiles.find(id);
    // An empty list stands in for a browser with no stored entry, so the reference below always
    // binds to a living vector.
    const std::vector<Profile> none;
    const std::vector<Profile> &profiles = stored == prefs.profiles.end() ? none : stored->second;
    const bool anyHidden = std::any_of(profiles.begin(), profiles.end(), [](const Profile &profile) {
        return profile.hidden;
    });
    // all_of is true on an empty list and any_of is false, so with no profiles both Show All and
    // Hide All are disabled. Both are also hidden then, since fewer than 2 profiles hides them.
    const bool allHidden = std::all_of(profiles.begin(), profiles.end(), [](const Profile &profile) {
        return profile.hidden;
    });
    area.findProfiles = Browsers::canFindProfiles(id);
    // With a problem, Add Profile… moves to the problem line instead of the button line.
    area.addInButtons = !hasProblem;
    area.showHideAll = !hasProblem && profiles.size() >= 2;
    area.showAllEnabled = inPicker && anyHidden;
    area.hideAllEnabled = inPicker && !allHidden;
    area.problemLine = hasProblem;
    // Out of the picker, the profile rows stay visible but dimmed.
    area.profilesEnabled = inPicker;
    return area;
}

void setShownInPicker(BrantleModel &model, const AppInfo &app, bool on)
{
    // each set is its own write of the whole record, as the setter then stores the last one
    if (on) {
        // Switching on always clears the hidden mark. A stray copy is also put in the shown set,
        // so it is offered even where it would otherwise not be.
        model.editSettings([&app](BrantleSettings &settings) {
            settings.browsers.hidden.erase(app.id);
        });
        if (Browsers::isStrayCopy(app.path)) {
            model.editSettings([&app](BrantleSettings &settings) {
                settings.browsers.shown.insert(app.id);
            });
        }
        return;
    }
    // Switching off both marks the browser hidden and drops any shown mark, so a later switch-on
    // starts from a clean state.
    model.editSettings([&app](BrantleSettings &settings) {
        settings.browsers.hidden.insert(app.id);
    });
    model.editSettings([&app](BrantleSettings &settings) {
        settings.browsers.shown.erase(app.id);
    });
}

bool move(BrantleModel &model, const std::vector<AppInfo> &ordered, std::size_t index, int step)
{
    // The target is worked out in signed arithmetic so a step of -1 from index 0 gives -1, which
    // is refused, instead of wrapping around. On a list of 3, index 2 with step +1 gives 3, which
    // is also refused.
    const long long target = static_cast<long long>(index) + step;
    if (index >= ordered.size() || target < 0 || target >= static_cast<long long>(ordered.size())) {
        return false;
    }
    std::vector<std::string> ids = idsOf(ordered);
    // Only the two neighbours trade places; every other id keeps its index.
    std::swap(ids[index], ids[static_cast<std::size_t>(target)]);
    writeOrder(model, std::move(ids));
    return true;
}

void setAllProfiles(BrantleModel &model, const std::string &app, bool shown)
{
    // Returning early here keeps the edit's operator[] from ever creating a list for a browser
    // that had none.
    if (!model.settings().browsers.profiles.contains(app)) {
        return;
    }
    model.editSettings([&](BrantleSettings &settings) {
        for (Profile &profile : settings.browsers.profiles[app]) {
            profile.hidden = !shown;
        }
    });
}

void setProfileShown(BrantleModel &model, const std::string &app, const std::string &profile, bool shown)
{
    const auto &profiles = model.settings().browsers.profiles;
    const auto list = profiles.find(app);
    // The profile is looked for in the current settings first. When it is missing, no write is
    // made at all.
    if (list == profiles.end()
        || std::none_of(list->second.begin(), list->second.end(), [&profile](const Profile &entry) {
               return entry.id == profile;
           })) {
        return;
    }
    model.editSettings([&](BrantleSettings &settings) {
        auto &stored = settings.browsers.profiles[app];
        // The same search succeeded on the current settings just above, so this is the first entry
        // with that id. Only that one is changed, even if the id occurs twice.
        const auto entry = std::find_if(stored.begin(), stored.end(), [&profile](const Profile &candidate) {
            return candidate.id == profile;
        });
        entry->hidden = !shown;
    });
}

void removeProfile(BrantleModel &model, const std::string &app, const std::string &profile)
{
    model.editSettings([&](BrantleSettings &settings) {
        const auto list = settings.browsers.profiles.find(app);
        if (list == settings.browsers.profiles.end()) {
            return;
        }
        // Removes every entry with the id; the list itself stays, even if it ends up empty.
        std::erase_if(list->second, [&profile](const Profile &entry) {
            return entry.id == profile;
        });
    });
}

} // namespace brantle::BrowserEdits
