#include "GantrixKit/JSONFileStore.h"

#include <chrono>
#include <ctime>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/tests/KitTemporaryHome.h"
#include "GantrixKit/tests/StoreTestFiles.h"

namespace fs = std::filesystem;
using gantrix::JSONFileStore;
using gantrix::StoreLoadOutcome;
using Status = StoreLoadOutcome::Status;
using namespace gantrix::testing;

namespace
{

/// A small record with a date, a nested object and a text that may hold "/".
struct Note {
    std::string text;
    gantrix::Date at;
    std::map<std::string, int> counts;

    static Note fromJson(const nlohmann::json &json)
    {
        namespace J = gantrix::Json;
        const auto date = [](const nlohmann::json &v) {
            return J::asDate(v);
        };
        const auto count = [](const nlohmann::json &v) {
            return J::asInt<int>(v);
        };
        const auto counts = [&count](const nlohmann::json &v) {
            return J::decodeMap(v, count);
        };
        return {J::stringAt(json, "text"), J::decode(json, "at", date), J::decode(json, "counts", counts)};
    }
    nlohmann::json toJson() const { return {{"text", text}, {"at", gantrix::Json::fromDate(at)}, {"counts", counts}}; }
    bool operator==(const Note &) const = default;
};

const Note sample{"a/b é", gantrix::Date(std::chrono::seconds(1714555800)), {{"zeta", 1}, {"alpha", 2}}};
constexpr std::string_view sampleBytes =
    R"({"at":"2024-05-01T09:30:00Z","counts":{"alpha":2,"zeta":1},"text":"a\/b é"})";
constexpr const char *subsystem = "com.example.StoreTest";

class JSONFileStoreFile : public KitTemporaryHome
{
protected:
    void SetUp() override
    {
        gantrix::testing::KitTemporaryHome::SetUp();
        store = {root / "settings.json", subsystem};
        gantrix::Log::setStderr(false);
        gantrix::Log::clearRecent();
    }

    std::set<std::string> names() const { return fileNames(root); }
    static std::vector<std::string> logged()
    {
        std::vector<std::string> lines;
        for (const auto &entry : gantrix::Log::recentEntries(std::string(subsystem))) {
            EXPECT_EQ(entry.category, "store");
            EXPECT_EQ(entry.level, gantrix::Log::Level::error);
            lines.push_back(entry.message);
        }
        return lines;
    }
    /// The name a quarantine made at `when` gives.
    fs::path quarantineAt(std::time_t when) const
    {
        std::tm local{};
        ::localtime_r(&when, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        return root / (std::string("settings.unreadable-") + stamp + ".json");
    }

    JSONFileStore<Note> store;
};

} // namespace

TEST_F(JSONFileStoreFile, SavesCompactSortedEscapedAndRepeatable)
{
    const JSONFileStore<Note> nested{root / "a" / "b" / "note.json", subsystem};
    nested.save(sample);
    EXPECT_EQ(readText(nested.url), sampleBytes);
    nested.save(sample);
    EXPECT_EQ(readText(nested.url), sampleBytes);
    EXPECT_EQ(nested.fileName(), "note.json");

    StoreLoadOutcome outcome;
    EXPECT_EQ(nested.load(outcome), sample);
    EXPECT_EQ(outcome.status, Status::loaded);

    // a copy of the store acts on the same file; the reader accepts an unescaped "/" too
    const JSONFileStore<Note> copy = nested;
    writeText(copy.url, R"({"text":"x/y","at":"2024-05-01T09:30:00Z","counts":{}})");
    EXPECT_EQ(nested.load()->text, "x/y");
    EXPECT_TRUE(logged().empty());
}

TEST_F(JSONFileStoreFile, MissingOrUnreadableFileGivesNothingSilently)
{
    EXPECT_EQ(store.load(), std::nullopt);
    StoreLoadOutcome outcome;
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, Status::missing);
    EXPECT_TRUE(names().empty());

    // something is there but cannot be read: a folder, or (where permissions bite) a locked file
    fs::create_directories(store.url / "inside");
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, Status::unreadable);
    EXPECT_EQ(outcome.error, std::errc::is_a_directory);
    fs::remove_all(store.url);

    if (::geteuid() != 0) {
        writeText(store.url, sampleBytes);
        fs::permissions(store.url, fs::perms::none);
        EXPECT_EQ(store.load(outcome), std::nullopt);
        EXPECT_EQ(outcome.status, Status::unreadable);
        EXPECT_EQ(outcome.error, std::errc::permission_denied);
    }
    EXPECT_EQ(names().size(), ::geteuid() != 0 ? 1U : 0U);
    EXPECT_TRUE(logged().empty());
}

TEST_F(JSONFileStoreFile, UndecodableFileIsMovedAsideAndLogged)
{
    const std::regex quarantine(R"(settings\.unreadable-\d{8}-\d{6}\.json)");
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        R"({"text":"a","at":"2024-05-01T09:30:00.5Z","counts":{}})",
        R"({"text":"a","at":"2024-05-01T09:30:00Z","counts":{"x":true}})",
    };
    for (const auto &bytes : cases) {
        SCOPED_TRACE(bytes);
        writeText(store.url, bytes);
        StoreLoadOutcome outcome;
        EXPECT_EQ(store.load(outcome), std::nullopt);
        EXPECT_EQ(outcome.status, Status::movedAside);

        const auto found = names();
        ASSERT_EQ(found.size(), 1U);
        const std::string moved = *found.begin();
        EXPECT_TRUE(std::regex_match(moved, quarantine)) << moved;
        EXPECT_EQ(readText(root / moved), bytes);

        const auto lines = logged();
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0].rfind("settings.json unreadable, moved to " + moved + ": ", 0), 0U) << lines[0];
        fs::remove(root / moved);
        gantrix::Log::clearRecent();
    }
}

TEST_F(JSONFileStoreFile, SecondQuarantineNeverReplacesTheFirst)
{
    // The first damaged file of every second the load may run in is already aside. A loaded machine can stall the
    // load past those seconds; such a try proves nothing and is made again.
    constexpr std::time_t covered = 3;
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 20) << "the clock never stayed within " << covered << " s around a load";
        for (const std::string &name : names()) {
            if (name.rfind("settings", 0) == 0) {
                fs::remove(root / name);
            }
        }
        gantrix::Log::clearRecent();
        const std::time_t before = std::time(nullptr);
        for (std::time_t when = before; when < before + covered; ++when) {
            writeText(quarantineAt(when), "first damaged file");
        }
        writeText(store.url, "second damaged file");

        StoreLoadOutcome outcome;
        const std::optional<Note> loaded = store.load(outcome);
        if (std::time(nullptr) >= before + covered) {
            continue;
        }
        EXPECT_EQ(loaded, std::nullopt);
        EXPECT_EQ(outcome.status, Status::undecodable);
        EXPECT_EQ(outcome.error, std::errc::file_exists);
        EXPECT_EQ(readText(store.url), "second damaged file");
        for (std::time_t when = before; when < before + covered; ++when) {
            EXPECT_EQ(readText(quarantineAt(when)), "first damaged file");
        }

        const auto lines = logged();
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0].rfind("settings.json unreadable (", 0), 0U) << lines[0];
        EXPECT_NE(lines[0].find(") and not moved: File exists"), std::string::npos) << lines[0];
        return;
    }
}

TEST_F(JSONFileStoreFile, NameWithoutExtensionGainsOne)
{
    const JSONFileStore<Note> bare{root / "state", subsystem};
    writeText(bare.url, "{");
    EXPECT_EQ(bare.load(), std::nullopt);
    const auto found = names();
    ASSERT_EQ(found.size(), 1U);
    EXPECT_TRUE(std::regex_match(*found.begin(), std::regex(R"(state\.unreadable-\d{8}-\d{6}\.json)")));
}

TEST_F(JSONFileStoreFile, FailedSaveKeepsOldFileAndRemoveIgnoresFailures)
{
    store.save(sample);
    Note bad = sample;
    bad.text = "\xff\xfe";
    EXPECT_THROW(store.save(bad), gantrix::EncodingError);
    EXPECT_EQ(readText(store.url), sampleBytes);

    const JSONFileStore<Note> blocked{root / "blocked.json", subsystem};
    fs::create_directories(blocked.url / "inside");
    EXPECT_THROW(blocked.save(sample), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(blocked.url / "inside"));
    blocked.remove();
    EXPECT_TRUE(fs::is_directory(blocked.url / "inside"));

    store.remove();
    EXPECT_FALSE(fs::exists(store.url));
    EXPECT_NO_THROW(store.remove());
    EXPECT_TRUE(logged().empty());
}

TEST_F(JSONFileStoreFile, SymlinkedFileIsSavedThroughTheLinkOrRefusedWhenDangling)
{
    writeText(root / "dotfiles" / "settings.json", "{}");
    fs::create_symlink(root / "dotfiles" / "settings.json", store.url);
    store.save(sample);
    EXPECT_TRUE(fs::is_symlink(store.url));
    EXPECT_EQ(readText(root / "dotfiles" / "settings.json"), sampleBytes);
    EXPECT_EQ(store.load(), sample);

    fs::remove(root / "dotfiles" / "settings.json");
    EXPECT_THROW(store.save(sample), fs::filesystem_error);
    EXPECT_TRUE(fs::is_symlink(store.url));
    EXPECT_FALSE(fs::exists(root / "dotfiles" / "settings.json"));
}
