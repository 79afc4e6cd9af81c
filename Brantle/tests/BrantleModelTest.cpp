// Tests of BrantleModel: saving settings, broken files, publishing, the widget key and pretend access.
#include "Brantle/model/BrantleModel.h"

#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/Uuid.h"

namespace fs = std::filesystem;
using brantle::BrantleSettings;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;

namespace
{

// Collects the messages of the fixture's own recent log entries in the links category whose text
// starts with the given prefix.
std::vector<std::string> logLines(std::string_view prefix)
{
    std::vector<std::string> lines;
    for (const auto &entry : gantrix::Log::recentEntries(std::string(ModelFixture::selfID))) {
        if (entry.category == "links" && entry.message.starts_with(prefix)) {
            lines.push_back(entry.message);
        }
    }
    return lines;
}

// Returns only the file names; the error_code overload makes a folder that cannot be listed give
// an empty list instead of throwing.
std::vector<fs::path> filesIn(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        files.push_back(entry.path().filename());
    }
    return files;
}

} // namespace

TEST(BrantleModel, FirstStartWritesNothingUntilAChangeThenSortedKeys)
{
    ModelFixture f;
    auto &model = f.makeModel();
    // With no file on disk the model starts from default settings and writes nothing yet.
    EXPECT_EQ(model.settings(), BrantleSettings{});
    EXPECT_FALSE(fs::exists(f.settingsFile()));
    EXPECT_FALSE(model.savePending());

    model.editSettings([](BrantleSettings &s) {
        s.paused = true;
    });
    EXPECT_TRUE(model.savePending());
    // Right after an edit the save is pending but the file is not there yet, because saving waits
    // out a short debounce.
    EXPECT_FALSE(fs::exists(f.settingsFile())) << "the save waits for the debounce";

    // waitUntil polls until the file appears, and the assertion fails if it never does.
    ASSERT_TRUE(waitUntil([&] {
        return fs::exists(f.settingsFile());
    }));
    const std::string text = ModelFixture::readFile(f.settingsFile());
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json.at("paused"), true);
    // The file's keys are written in sorted order: cleanTracking comes before paused.
    EXPECT_LT(text.find("\"cleanTracking\""), text.find("\"paused\"")) << "keys are sorted";
    // Decoding the written file gives back the model's settings exactly.
    EXPECT_EQ(BrantleSettings::fromJson(json), model.settings());
}

TEST(BrantleModel, BurstOfChangesWritesOnceWithTheLastState)
{
    ModelFixture f;
    auto &model = f.makeModel();
    // Three edits in quick succession; the second turns paused back off, so only the final state
    // may reach the disk.
    model.editSettings([](BrantleSettings &s) {
        s.paused = true;
    });
    model.editSettings([](BrantleSettings &s) {
        s.paused = false;
        s.cleanTracking = true;
    });
    model.editSettings([](BrantleSettings &s) {
        s.keepHistory = false;
    });
    EXPECT_FALSE(fs::exists(f.settingsFile())) << "no change is written before the burst ends";

    // Waiting for the pending flag to clear, rather than for the file to appear, makes sure the
    // single debounced write has finished.
    ASSERT_TRUE(waitUntil([&] {
        return !model.savePending();
    }));
    const auto saved = BrantleSettings::fromJson(nlohmann::json::parse(ModelFixture::readFile(f.settingsFile())));
    EXPECT_FALSE(saved.paused);
    EXPECT_TRUE(saved.cleanTracking);
    EXPECT_FALSE(saved.keepHistory);

    // the stored record reads back at the next start
    f.dropModel();
    EXPECT_EQ(f.makeModel().settings(), saved);
}

TEST(BrantleModel, PublishesEveryAssignmentButSavesAndRecomputesOnlyRealChanges)
{
    ModelFixture f;
    f.addApp("firefox", "Firefox");
    auto &model = f.makeModel();

    std::vector<BrantleSettings> seen;
    int willChange = 0;
    QObject receiver;
    // willChange counts announcements before each change, while subscribe delivers settingsChanged
    // values, starting with the current one.
    QObject::connect(&model, &brantle::BrantleModel::willChange, &receiver, [&] {
        ++willChange;
    });
    model.subscribe(&brantle::BrantleModel::settingsChanged, &receiver, [&](const BrantleSettings &s) {
        seen.push_back(s);
    });
    ASSERT_EQ(seen.size(), 1U) << "a new subscriber gets the current value at once";

    // the browser goes away; only a recomputation of the installed set can notice
    f.registry.apps.clear();
    // With the registry emptied, the browser is gone, but the model's installed set still lists it
    // until something makes it recompute.
    model.setApps({});
    // The counter is reset so that only the assignment below is counted.
    willChange = 0;
    // Assigning equal settings is still announced and published, but nothing is saved and the
    // installed set is not recomputed.
    model.setSettings(model.settings());
    EXPECT_EQ(seen.size(), 2U) << "an equal assignment is still published";
    EXPECT_EQ(willChange, 1);
    EXPECT_FALSE(model.savePending());
    EXPECT_EQ(model.catalog().installed(), std::set<std::string>{"org.mozilla.firefox"});

    // A real change is published, marked for saving, and makes the installed set recompute, so the
    // removed browser is now gone.
    model.editSettings([](BrantleSettings &s) {
        s.showIcon = false;
    });
    EXPECT_EQ(seen.size(), 3U);
    EXPECT_FALSE(seen.back().showIcon);
    EXPECT_TRUE(model.savePending());
    EXPECT_TRUE(model.catalog().installed().empty());
}

TEST(BrantleModel, SubscribeHandsEachPropertyItsOwnCurrentValue)
{
    ModelFixture f;
    auto &model = f.makeModel();
    // two properties of one type: each subscriber must get its own, in both settings of the pair
    struct Case {
        bool granted;
        bool refused;
    };
    // Each round flips both values, so mixing up the two properties would give a wrong value in at
    // least one round.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.granted);
        model.setAccessGranted(c.granted);
        model.setClipboardShortcutRefused(c.refused);
        // The receiver lives for one round only, so its connections end with that round.
        QObject receiver;
        std::vector<bool> granted;
        std::vector<bool> refused;
        model.subscribe(&brantle::BrantleModel::accessGrantedChanged, &receiver, [&](bool value) {
            granted.push_back(value);
        });
        model.subscribe(&brantle::BrantleModel::clipboardShortcutRefusedChanged, &receiver, [&](bool value) {
            refused.push_back(value);
        });
        EXPECT_EQ(granted, std::vector<bool>{c.granted});
        EXPECT_EQ(refused, std::vector<bool>{c.refused});

        // Changing one property must publish only to that property's subscribers.
        model.setClipboardShortcutRefused(!c.refused);
        EXPECT_EQ(granted, std::vector<bool>{c.granted}) << "another property's change reaches only its subscribers";
        EXPECT_EQ(refused, (std::vector<bool>{c.refused, !c.refused}));
    }
}

TEST(BrantleModel, QuitWritesAWaitingSaveAtOnceAndOnlyOnce)
{
    ModelFixture f;
    auto &model = f.makeModel();
    model.editSettings([](BrantleSettings &s) {
        s.onboarded = true;
    });
    // performPendingSave writes a waiting save at once, without waiting for the debounce, and
    // clears the pending flag.
    model.performPendingSave();
    ASSERT_TRUE(fs::exists(f.settingsFile()));
    EXPECT_TRUE(BrantleSettings::fromJson(nlohmann::json::parse(ModelFixture::readFile(f.settingsFile()))).onboarded);
    EXPECT_FALSE(model.savePending());

    // nothing is waiting any more: a second quit writes nothing over a file changed meanwhile
    fs::remove(f.settingsFile());
    // With nothing pending, a second call leaves the file deleted above untouched.
    model.performPendingSave();
    EXPECT_FALSE(fs::exists(f.settingsFile()));
}

TEST(BrantleModel, UndecodableFileIsMovedAsideAndTheNextChangeWritesAFreshOne)
{
    ModelFixture f;
    // Text that is not valid JSON stands in the settings file.
    ModelFixture::writeFile(f.settingsFile(), "{not json");
    auto &model = f.makeModel();
    EXPECT_EQ(model.settings(), BrantleSettings{});
    // The bad file is renamed inside the application folder, with a settings.unreadable- prefix,
    // and the model starts from defaults.
    EXPECT_FALSE(fs::exists(f.settingsFile()));
    const auto files = filesIn(f.appFolder());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_TRUE(files.front().string().starts_with("settings.unreadable-")) << files.front();

    model.editSettings([](BrantleSettings &s) {
        s.paused = true;
    });
    ASSERT_TRUE(waitUntil([&] {
        return fs::exists(f.settingsFile());
    }));
    EXPECT_TRUE(BrantleSettings::fromJson(nlohmann::json::parse(ModelFixture::readFile(f.settingsFile()))).paused);
}

TEST(BrantleModel, UndecodableFileThatCouldNotBeMovedAsideIsReplacedByTheNextSave)
{
    ModelFixture f;
    ModelFixture::writeFile(f.settingsFile(), "{not json");
    // every name the file could be moved to in the next seconds is taken
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 5; ++t) {
        std::tm local{};
        ::localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        ModelFixture::writeFile(f.appFolder() / ("settings.unreadable-" + std::string(stamp) + ".json"), "taken");
    }
    auto &model = f.makeModel();
    // The file could not be moved aside, yet it is not locked: it stays in place and the next save
    // may replace it.
    EXPECT_FALSE(model.settingsFileLocked());
    EXPECT_EQ(ModelFixture::readFile(f.settingsFile()), "{not json") << "still in place until a save";

    model.editSettings([](BrantleSettings &s) {
        s.paused = true;
    });
    EXPECT_TRUE(model.savePending());
    // The forced save writes over the undecodable file, and the reason is logged.
    model.performPendingSave();
    EXPECT_TRUE(BrantleSettings::fromJson(nlohmann::json::parse(ModelFixture::readFile(f.settingsFile()))).paused);
    EXPECT_FALSE(logLines("settings file").empty()) << "the reason is logged";
}

TEST(BrantleModel, SettingsFileThatCannotBeReadIsNeverSavedOver)
{
    ModelFixture f;
    // something is there that cannot be read as a file
    fs::create_directories(f.settingsFile() / "keep");
    auto &model = f.makeModel();
    // Such a path marks the settings file as locked, and the model starts from defaults.
    EXPECT_TRUE(model.settingsFileLocked());
    EXPECT_EQ(model.settings(), BrantleSettings{});

    model.editSettings([](BrantleSettings &s) {
        s.paused = true;
    });
    EXPECT_TRUE(model.settings().paused) << "the change still holds for this run";
    // A locked file never gets a pending save, and even a forced save leaves the folder where it
    // was.
    EXPECT_FALSE(model.savePending());
    model.performPendingSave();
    EXPECT_TRUE(fs::is_directory(f.settingsFile() / "keep"));
    EXPECT_FALSE(logLines("settings file").empty()) << "the reason is logged";
}

TEST(BrantleModel, SaveFailureIsLoggedAndKeepsTheSettings)
{
    ModelFixture f;
    auto &model = f.makeModel();
    // the application folder cannot be made: a file stands in its place
    ModelFixture::writeFile(f.appFolder(), "in the way");
    // The recent log is cleared so that only this save's lines are counted.
    gantrix::Log::clearRecent();

    model.editSettings([](BrantleSettings &s) {
        s.cleanTracking = true;
    });
    // The pending flag clears even though the write failed.
    ASSERT_TRUE(waitUntil([&] {
        return !model.savePending();
    }));
    const auto lines = logLines("save settings failed: ");
    // The failure is logged once, with the error text after the prefix, and the edited settings
    // stay in memory.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_GT(lines.front().size(), std::string_view("save settings failed: ").size()) << "the error text follows";
    EXPECT_TRUE(model.settings().cleanTracking);
}

TEST(BrantleModel, EachLaunchHasItsOwnWidgetKey)
{
    ModelFixture f;
    // Each new model gets its own widget key; the first model is dropped before the second is
    // made.
    const std::string first = f.makeModel().widgetKey();
    f.dropModel();
    const std::string second = f.makeModel().widgetKey();
    EXPECT_NE(first, second);
    for (const std::string &key : {first, second}) {
        // Each key must parse as a UUID and print back unchanged.
        const auto uuid = gantrix::Uuid::parse(key);
        ASSERT_TRUE(uuid.has_value()) << key;
        EXPECT_EQ(uuid->text(), key) << "upper-case hexadecimal with hyphens";
    }
}

TEST(BrantleModel, SchemeComesFromTheInfoValueWhenItIsText)
{
    struct Case {
        const char *name;
        nlohmann::json info;
        std::string expected;
    };
    // A text value is used as the scheme even when empty; a value that is not text, or no value at
    // all, gives "brantle".
    const std::vector<Case> cases{
        {"custom scheme", {{"BrantleURLScheme", "routey"}}, "routey"},
        {"empty text is used as it is", {{"BrantleURLScheme", ""}}, ""},
        {"not text", {{"BrantleURLScheme", 7}}, "brantle"},
        {"missing", nlohmann::json::object(), "brantle"},
    };
    // The bundle info is global, so it is saved here and put back after the cases.
    const nlohmann::json saved = gantrix::Bundle::mainInfo();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The info is registered before the fixture and model are made, so the new model reads it.
        gantrix::Bundle::registerMainInfo(c.info);
        ModelFixture f;
        EXPECT_EQ(f.makeModel().scheme(), c.expected);
    }
    gantrix::Bundle::registerMainInfo(saved);
}

TEST(BrantleModel, PretendAccessDecidesTheGrantWithoutTheSystem)
{
    for (const bool pretend : {true, false}) {
        SCOPED_TRACE(pretend);
        ModelFixture f;
        brantle::DebugOptions debug;
        debug.pretendAccess = pretend;
        // The debug option alone decides whether access counts as granted.
        EXPECT_EQ(f.makeModel(debug).accessGranted(), pretend);
    }
}
