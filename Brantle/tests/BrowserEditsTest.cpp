// Tests of BrowserEdits: picker switches, moves, footer counts and profile area offers.
#include "Brantle/settings/BrowserEdits.h"

#include <gtest/gtest.h>

#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsSettings.h"

using brantle::AppInfo;
using brantle::BrantleSettings;
using brantle::BrowserPrefs;
using brantle::Profile;
using brantle::test::ModelFixture;
namespace BrowserEdits = brantle::BrowserEdits;

namespace
{

// Identifiers used both as app ids and as keys in the browser preferences.
constexpr const char *chrome = "com.google.Chrome";
constexpr const char *firefox = "org.mozilla.firefox";

const AppInfo chromeApp{chrome, "Google Chrome", "/usr/share/applications/google-chrome.desktop"};
const AppInfo firefoxApp{firefox, "Firefox", "/usr/share/applications/firefox.desktop"};
const AppInfo lynxApp{"lynx", "Lynx", "/usr/share/applications/lynx.desktop"};
// Unlike the other apps, this one's desktop file lies under a home cache folder instead of the
// system applications folder.
const AppInfo strayApp{"com.brave.Browser", "Brave", "/home/u/.cache/unpacked/brave-browser.desktop"};

// the number of records the model was handed from now on
struct Writes {
    int count = 0;
    explicit Writes(brantle::BrantleModel &model)
    {
        QObject::connect(&model, &brantle::BrantleModel::settingsChanged, [this] {
            ++count;
        });
    }
};

} // namespace

TEST(BrowserEdits, StrayCopiesJoinShownOnlyWhenSwitchedOn)
{
    ModelFixture f;
    auto &model = f.makeModel();
    model.editSettings([](BrantleSettings &s) {
        // Both the stray app and chrome start out hidden.
        s.browsers.hidden = {strayApp.id, chrome};
    });

    Writes on(model);
    // Switching the stray app on takes it out of hidden and puts it into shown, one write for each
    // set.
    BrowserEdits::setShownInPicker(model, strayApp, true);
    EXPECT_EQ(on.count, 2) << "one write per set";
    EXPECT_EQ(model.settings().browsers.hidden, std::set<std::string>{chrome});
    EXPECT_EQ(model.settings().browsers.shown, std::set<std::string>{strayApp.id});

    // Switching chrome on only takes it out of hidden; shown is left unchanged.
    BrowserEdits::setShownInPicker(model, chromeApp, true);
    EXPECT_TRUE(model.settings().browsers.hidden.empty());
    EXPECT_EQ(model.settings().browsers.shown, std::set<std::string>{strayApp.id}) << "only a stray copy is shown";

    Writes off(model);
    // Switching the stray app off reverses both steps, again in two writes, and the app then
    // counts as hidden.
    BrowserEdits::setShownInPicker(model, strayApp, false);
    EXPECT_EQ(off.count, 2);
    EXPECT_EQ(model.settings().browsers.hidden, std::set<std::string>{strayApp.id});
    EXPECT_TRUE(model.settings().browsers.shown.empty());
    EXPECT_TRUE(brantle::Browsers::isHidden(strayApp, model.settings().browsers));
}

TEST(BrowserEdits, MovesWriteTheWholeOrder)
{
    ModelFixture f;
    auto &model = f.makeModel();
    const std::vector<AppInfo> ordered{chromeApp, firefoxApp, lynxApp, strayApp};

    // The move returns true and writes the order of every browser passed in, not only the two it
    // swaps.
    EXPECT_TRUE(BrowserEdits::move(model, ordered, 0, +1));
    EXPECT_EQ(model.settings().browsers.order, (std::vector<std::string>{firefox, chrome, "lynx", strayApp.id}))
        << "every browser listed, hidden copies too, the first two swapped";

    Writes past(model);
    // Moving the first entry up or the last entry down returns false and writes nothing.
    EXPECT_FALSE(BrowserEdits::move(model, ordered, 0, -1));
    EXPECT_FALSE(BrowserEdits::move(model, ordered, 3, +1));
    EXPECT_EQ(past.count, 0) << "a move past either end writes nothing";
}

TEST(BrowserEdits, FooterCountsShownChoicesOfAllEntries)
{
    // chrome has three profiles, one of them hidden; firefox has two, and firefox itself is
    // hidden.
    BrowserPrefs prefs;
    prefs.profiles[chrome] = {Profile{"Default", "Me", true, false},
        Profile{"Profile 1", "Work", true, true},
        Profile{"Profile 2", "Play", true, false}};
    prefs.profiles[firefox] = {Profile{"/a", "a", true, false}, Profile{"/b", "b", true, false}};
    prefs.hidden = {firefox};

    // Each browser counts itself plus one for each stored profile: chrome 1+3, lynx 1, firefox 1+2
    // make 8 in all; chrome shows 1+2, lynx 1, and hidden firefox none, making 4.
    const auto count = BrowserEdits::pickerCount({chromeApp, lynxApp, firefoxApp}, prefs);
    EXPECT_EQ(count, (BrowserEdits::PickerCount{4, 8}));
    EXPECT_EQ(brantle::Words::inPickerCount(count.shown, count.total), "4 of 8 in the picker");

    // profiles stored for a browser that has none are left out of the whole
    prefs.profiles["lynx"] = {Profile{"x", "x", false, false}};
    EXPECT_EQ(BrowserEdits::pickerCount({chromeApp, lynxApp, firefoxApp}, prefs).total, 8);
}

TEST(BrowserEdits, ProfileAreaOffersWhatTheStoredListAllows)
{
    // Builds a profile list with ids P0, P1 and so on, each hidden or not by its place in the
    // list.
    const auto profiles = [](std::vector<bool> hidden) {
        std::vector<Profile> list;
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            list.push_back(Profile{"P" + std::to_string(i), "P", true, hidden[i]});
        }
        return list;
    };
    struct Case {
        const char *name;
        std::string id;
        std::vector<bool> hidden;
        bool problem;
        bool inPicker;
        BrowserEdits::ProfileArea expected;
    };
    // Each case gives a browser, which of its profiles are hidden, whether the browser has a
    // problem and whether it is in the picker; lynx gets the default area even with two profiles
    // stored.
    const Case cases[] = {
        {"one profile", chrome, {false}, false, true, {true, true, true, false, false, true, false, true}},
        {"two visible", chrome, {false, false}, false, true, {true, true, true, true, false, true, false, true}},
        {"two hidden", chrome, {true, true}, false, true, {true, true, true, true, true, false, false, true}},
        {"browser off", chrome, {false, true}, false, false, {true, true, true, true, false, false, false, false}},
        {"a problem", firefox, {false, false}, true, true, {true, true, false, false, false, true, true, true}},
        {"no profiles", "lynx", {false, false}, false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserPrefs prefs;
        prefs.profiles[c.id] = profiles(c.hidden);
        EXPECT_EQ(BrowserEdits::profileArea(c.id, prefs, c.problem, c.inPicker), c.expected);
    }
}

TEST(BrowserEdits, ProfileSwitchesAndRemovalTouchOnlyStoredProfiles)
{
    ModelFixture f;
    auto &model = f.makeModel();
    Writes none(model);
    // With no profiles stored for chrome, neither switch writes anything.
    BrowserEdits::setAllProfiles(model, chrome, false);
    BrowserEdits::setProfileShown(model, chrome, "Default", false);
    EXPECT_EQ(none.count, 0) << "nothing stored, nothing written";

    model.editSettings([](BrantleSettings &s) {
        // Three profiles for chrome; the middle one has false as its third field.
        s.browsers.profiles[chrome] = {Profile{"Default", "Me", true, false},
            Profile{"Typed", "Typed", false, false},
            Profile{"Profile 1", "Work", true, false}};
    });
    // Switching all off hides every stored profile, the middle one too.
    BrowserEdits::setAllProfiles(model, chrome, false);
    BrowserEdits::setProfileShown(model, chrome, "Profile 1", true);
    // The lower-case id matches nothing, so Profile 1 stays shown after the previous line.
    BrowserEdits::setProfileShown(model, chrome, "profile 1", false);
    const auto &stored = model.settings().browsers.profiles.at(chrome);
    EXPECT_EQ(std::vector<bool>({stored[0].hidden, stored[1].hidden, stored[2].hidden}),
        std::vector<bool>({true, true, false}))
        << "ids compare exactly";

    // Removing a profile keeps the other two in their order.
    BrowserEdits::removeProfile(model, chrome, "Typed");
    const auto &left = model.settings().browsers.profiles.at(chrome);
    ASSERT_EQ(left.size(), 2U);
    EXPECT_EQ(left[0].id, "Default");
    EXPECT_EQ(left[1].id, "Profile 1");

    Writes unchanged(model);
    // Removing from a browser with no stored list still sends one record, unchanged, and creates
    // no empty list for that browser.
    BrowserEdits::removeProfile(model, firefox, "x");
    EXPECT_EQ(unchanged.count, 1) << "the record goes to the setter as it is";
    EXPECT_FALSE(model.settings().browsers.profiles.contains(firefox));
}
