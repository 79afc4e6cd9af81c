// Tests of JSONFileStore: saved form, unreadable and damaged files, links and merging changes.
#include "GantrixKit/JSONFileStore.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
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

    // Decodes each member with the Json helpers; the braced result follows the member order text,
    // at, counts.
    static Note fromJson(const nlohmann::json &json)
    {
        namespace J = gantrix::Json;
        const auto date = [](const nlohmann::json &v) {
            return J::asDate(v);
        };
        const auto count = [](const nlohmann::json &v) {
            return J::asInt<int>(v);
        };
        // counts decodes as a map whose values each go through asInt<int>.
        const auto counts = [&count](const nlohmann::json &v) {
            return J::decodeMap(v, count);
        };
        return {J::stringAt(json, "text"), J::decode(json, "at", date), J::decode(json, "counts", counts)};
    }
    // counts is a std::map, so its keys serialise in sorted order, alpha before zeta.
    nlohmann::json toJson() const { return {{"text", text}, {"at", gantrix::Json::fromDate(at)}, {"counts", counts}}; }
    bool operator==(const Note &) const = default;
};

// The text holds "/" and a non-ASCII letter, and counts are given out of key order.
const Note sample{"a/b é", gantrix::Date(std::chrono::seconds(1714555800)), {{"zeta", 1}, {"alpha", 2}}};
// The exact bytes a save of sample must produce: compact, with keys sorted, "/" escaped as "\/"
// and é left unescaped.
constexpr std::string_view sampleBytes =
    R"({"at":"2024-05-01T09:30:00Z","counts":{"alpha":2,"zeta":1},"text":"a\/b é"})";
constexpr const char *subsystem = "com.example.StoreTest";

/// The inode at `path`: the same one while the file was never replaced.
ino_t inodeOf(const fs::path &path)
{
    struct stat status {
    };
    // Gives 0 when stat fails.
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class JSONFileStoreFile : public KitTemporaryHome
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so root exists before the store path is built from it.
        gantrix::testing::KitTemporaryHome::SetUp();
        store = {root / "settings.json", subsystem};
        // Turns off log output to stderr and empties the recent-entries buffer, so logged() sees
        // only this test's entries.
        gantrix::Log::setStderr(false);
        gantrix::Log::clearRecent();
    }

    std::set<std::string> names() const { return fileNames(root); }
    // Every entry of this subsystem must be an error in the store category; the messages are
    // returned in order.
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
        // The stamp uses local time and the form the regexes below match: eight digits, a dash,
        // six digits.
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
    // None of these folders exists yet, so save must create them.
    const JSONFileStore<Note> nested{root / "a" / "b" / "note.json", subsystem};
    nested.save(sample);
    EXPECT_EQ(readText(nested.url), sampleBytes);
    // A second save gives the very same bytes.
    nested.save(sample);
    EXPECT_EQ(readText(nested.url), sampleBytes);
    EXPECT_EQ(nested.fileName(), "note.json");

    StoreLoadOutcome outcome;
    // The outcome overload fills in the status; a good file gives loaded.
    EXPECT_EQ(nested.load(outcome), sample);
    EXPECT_EQ(outcome.status, Status::loaded);

    // a copy of the store acts on the same file; the reader accepts an unescaped "/" too
    const JSONFileStore<Note> copy = nested;
    writeText(copy.url, R"({"text":"x/y","at":"2024-05-01T09:30:00Z","counts":{}})");
    // The unescaped form decodes too. load returns an optional, hence the arrow.
    EXPECT_EQ(nested.load()->text, "x/y");
    EXPECT_TRUE(logged().empty());
}

TEST_F(JSONFileStoreFile, MissingOrUnreadableFileGivesNothingSilently)
{
    // The overload without an outcome also gives nullopt.
    EXPECT_EQ(store.load(), std::nullopt);
    StoreLoadOutcome outcome;
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, Status::missing);
    // A missing file is neither created nor moved.
    EXPECT_TRUE(names().empty());

    // something is there but cannot be read: a folder, or (where permissions bite) a locked file
    fs::create_directories(store.url / "inside");
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, Status::unreadable);
    // A folder at the path is reported as is_a_directory and left in place, not quarantined.
    EXPECT_EQ(outcome.error, std::errc::is_a_directory);
    fs::remove_all(store.url);

    // a file far larger than any record is not read at all, and stays as it is (a hole, so the test writes little)
    writeText(store.url, sampleBytes);
    // One byte past maxStoreFileBytes is refused by size as file_too_large, and the file keeps its
    // size.
    fs::resize_file(store.url, gantrix::maxStoreFileBytes + 1);
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, Status::unreadable);
    EXPECT_EQ(outcome.error, std::errc::file_too_large);
    EXPECT_EQ(fs::file_size(store.url), gantrix::maxStoreFileBytes + 1);
    fs::remove(store.url);

    // Root reads a file whatever its mode, so this case runs only for other users.
    if (::geteuid() != 0) {
        writeText(store.url, sampleBytes);
        fs::permissions(store.url, fs::perms::none);
        EXPECT_EQ(store.load(outcome), std::nullopt);
        EXPECT_EQ(outcome.status, Status::unreadable);
        EXPECT_EQ(outcome.error, std::errc::permission_denied);
    }
    // The locked file remains when it was made; otherwise the folder is empty.
    EXPECT_EQ(names().size(), ::geteuid() != 0 ? 1U : 0U);
    EXPECT_TRUE(logged().empty());
}

TEST_F(JSONFileStoreFile, UndecodableFileIsMovedAsideAndLogged)
{
    const std::regex quarantine(R"(settings\.unreadable-\d{8}-\d{6}\.json)");
    // None of these decodes: empty, not JSON, the wrong top-level type, a date with a fraction, a
    // count that is not a number, and 2 × ((4 << 20) − 8) brackets nested inside an object. The
    // load must report movedAside for each, including the deep one, and not end the process.
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        R"({"text":"a","at":"2024-05-01T09:30:00.5Z","counts":{}})",
        R"({"text":"a","at":"2024-05-01T09:30:00Z","counts":{"x":true}})",
        // nested as deep as a file of the largest size can be
        "{\"text\":" + std::string((4 << 20) - 8, '[') + std::string((4 << 20) - 8, ']') + "}",
    };
    for (const auto &bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        writeText(store.url, bytes);
        StoreLoadOutcome outcome;
        EXPECT_EQ(store.load(outcome), std::nullopt);
        EXPECT_EQ(outcome.status, Status::movedAside);

        const auto found = names();
        // Only the moved copy remains, and the original name is gone.
        ASSERT_EQ(found.size(), 1U);
        const std::string moved = *found.begin();
        EXPECT_TRUE(std::regex_match(moved, quarantine)) << moved;
        // The copy holds the original bytes unchanged.
        EXPECT_EQ(readText(root / moved), bytes);

        const auto lines = logged();
        ASSERT_EQ(lines.size(), 1U);
        // The single log line begins with the file's name and the quarantine name.
        EXPECT_EQ(lines[0].rfind("settings.json unreadable, moved to " + moved + ": ", 0), 0U) << lines[0];
        fs::remove(root / moved);
        // Clears the log buffer for the next case.
        gantrix::Log::clearRecent();
    }
}

TEST_F(JSONFileStoreFile, SecondQuarantineNeverReplacesTheFirst)
{
    // The first damaged file of every second the load may run in is already aside. A loaded machine can stall the
    // load past those seconds; such a try proves nothing and is made again.
    constexpr std::time_t covered = 3;
    // Up to 20 tries; each one covers the current second and the two after it.
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 20) << "the clock never stayed within " << covered << " s around a load";
        for (const std::string &name : names()) {
            // Removes the store file and every quarantine left by an earlier try.
            if (name.rfind("settings", 0) == 0) {
                fs::remove(root / name);
            }
        }
        gantrix::Log::clearRecent();
        const std::time_t before = std::time(nullptr);
        for (std::time_t when = before; when < before + covered; ++when) {
            // Takes every quarantine name the load could choose within the covered seconds.
            writeText(quarantineAt(when), "first damaged file");
        }
        writeText(store.url, "second damaged file");

        StoreLoadOutcome outcome;
        const std::optional<Note> loaded = store.load(outcome);
        // The load ran past the covered seconds, so the name it chose may have been free; try
        // again.
        if (std::time(nullptr) >= before + covered) {
            continue;
        }
        EXPECT_EQ(loaded, std::nullopt);
        // Unlike movedAside, undecodable with file_exists means the move was refused and the file
        // stayed where it was.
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
    // Without an extension, the quarantine name ends in .json after the stamp.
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
    // Invalid UTF-8 makes the encoder throw EncodingError, and the earlier bytes stay on disk.
    bad.text = "\xff\xfe";
    EXPECT_THROW(store.save(bad), gantrix::EncodingError);
    EXPECT_EQ(readText(store.url), sampleBytes);

    const JSONFileStore<Note> blocked{root / "blocked.json", subsystem};
    fs::create_directories(blocked.url / "inside");
    // With a folder at the path, save throws and the folder survives.
    EXPECT_THROW(blocked.save(sample), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(blocked.url / "inside"));
    // remove leaves the folder in place and does not throw.
    blocked.remove();
    EXPECT_TRUE(fs::is_directory(blocked.url / "inside"));

    store.remove();
    EXPECT_FALSE(fs::exists(store.url));
    // Removing an absent file is not an error.
    EXPECT_NO_THROW(store.remove());
    EXPECT_TRUE(logged().empty());
}

TEST_F(JSONFileStoreFile, SymlinkedFileIsSavedThroughTheLinkOrRefusedWhenDangling)
{
    writeText(root / "dotfiles" / "settings.json", "{}");
    fs::create_symlink(root / "dotfiles" / "settings.json", store.url);
    // Saves through the link: the link stays, and its target gets the bytes.
    store.save(sample);
    EXPECT_TRUE(fs::is_symlink(store.url));
    EXPECT_EQ(readText(root / "dotfiles" / "settings.json"), sampleBytes);
    EXPECT_EQ(store.load(), sample);

    fs::remove(root / "dotfiles" / "settings.json");
    // With the link dangling, save throws instead of creating the target.
    EXPECT_THROW(store.save(sample), fs::filesystem_error);
    EXPECT_TRUE(fs::is_symlink(store.url));
    EXPECT_FALSE(fs::exists(root / "dotfiles" / "settings.json"));
}

TEST_F(JSONFileStoreFile, DamagedFileBehindALinkIsCopiedAsideAndTheLinkStays)
{
    const fs::path target = root / "dotfiles" / "brantle.json";
    writeText(target, "not json");
    fs::create_symlink(target, store.url);
    StoreLoadOutcome outcome;
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, Status::movedAside);
    // outcome.bytes carries the damaged bytes as they were read.
    EXPECT_EQ(outcome.bytes, "not json");
    EXPECT_TRUE(fs::is_symlink(store.url));
    EXPECT_EQ(fs::read_symlink(store.url), target);
    // Behind a link, the link stays in root and the copy goes beside its target.
    EXPECT_EQ(names(), (std::set<std::string>{"dotfiles", "settings.json"}));
    const auto aside = fileNames(root / "dotfiles");
    ASSERT_EQ(aside.size(), 2U);
    // Of the two names in dotfiles, brantle.json sorts first, so the second name is the copy.
    const std::string copy = *std::next(aside.begin());
    EXPECT_TRUE(std::regex_match(copy, std::regex(R"(brantle\.unreadable-\d{8}-\d{6}\.json)"))) << copy;
    EXPECT_EQ(readText(root / "dotfiles" / copy), "not json");

    // the next save reaches the real file through the link
    std::optional<std::string> seen = outcome.bytes;
    // With no base and the damaged bytes as `seen`, the record is written through the link, and
    // seen becomes the new bytes.
    EXPECT_EQ(store.saveChange(sample, std::nullopt, seen), sample);
    EXPECT_TRUE(fs::is_symlink(store.url));
    EXPECT_EQ(readText(target), sampleBytes);
    EXPECT_EQ(seen, sampleBytes);
}

TEST_F(JSONFileStoreFile, DamagedCopiesNeverCollideAndOnlyTheNewestStay)
{
    // Group 2 is the optional -N suffix of a numbered copy.
    const std::regex copyName(R"((settings|brantle)\.unreadable-\d{8}-\d{6}(-\d+)?\.json)");
    const std::time_t now = std::time(nullptr);
    // old(n) gives a stamp in the first seconds of a past day; n is a single digit here.
    const auto old = [](int second) {
        return "20200101-00000" + std::to_string(second);
    };
    // the copies of `stem` made at `seconds` of a day long past
    const auto olds = [&old](const std::string &stem, std::vector<int> seconds) {
        std::vector<std::string> names;
        for (const int second : seconds) {
            names.push_back(stem + ".unreadable-" + old(second) + ".json");
        }
        return names;
    };
    struct Case {
        const char *name;
        /// settings.json is a link to dotfiles/brantle.json, and the copies go beside that
        bool linked;
        /// files there first (named in the copies' folder), each holding its own name
        std::vector<std::string> before;
        /// texts copied aside, one after the other
        std::vector<std::string> texts;
        /// of `before`, what is gone afterwards
        std::set<std::string> gone;
        /// the copies' second was taken: they are numbered
        bool numbered = false;
    };
    // Case one has seven stamped settings copies once the new one is added, and old(0) and old(1)
    // go while old(1)-2 stays, so a numbered copy counts as newer than the unnumbered one of its
    // second. Case two takes the first names of this second and the next, so both new copies are
    // numbered. Case three counts the brantle copies beside the link's target.
    const std::vector<Case> cases{
        {"older copies beyond the newest are removed, other names stay",
            false,
            {"settings.unreadable-" + old(0) + ".json",
                "settings.unreadable-" + old(1) + ".json",
                "settings.unreadable-" + old(1) + "-2.json",
                "settings.unreadable-" + old(2) + ".json",
                "settings.unreadable-" + old(3) + ".json",
                "settings.unreadable-" + old(3) + "-12.json",
                "settings.unreadable-notes.json",
                "other.unreadable-" + old(0) + ".json"},
            {"broken 1"},
            {"settings.unreadable-" + old(0) + ".json", "settings.unreadable-" + old(1) + ".json"}},
        {"copies in one second are all kept",
            false,
            {quarantineAt(now).filename().string(), quarantineAt(now + 1).filename().string()},
            {"broken 1", "broken 2"},
            {},
            true},
        {"behind a link the copies beside its target are counted",
            true,
            olds("brantle", {0, 1, 2, 3, 4, 5}),
            {"broken 1"},
            {"brantle.unreadable-" + old(0) + ".json", "brantle.unreadable-" + old(1) + ".json"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty root.
        fs::remove_all(root);
        fs::create_directories(root / "dotfiles");
        const fs::path folder = c.linked ? root / "dotfiles" : root;
        if (c.linked) {
            writeText(folder / "brantle.json", "not json");
            fs::create_symlink(folder / "brantle.json", store.url);
            // a copy of the link's own name is no copy of the file it leads to
            writeText(root / ("settings.unreadable-" + old(0) + ".json"), "unrelated");
        }
        for (const std::string &name : c.before) {
            writeText(folder / name, name);
        }
        for (const std::string &text : c.texts) {
            EXPECT_FALSE(gantrix::detail::keepDamagedCopy(store.url, subsystem, "bad", text));
        }
        // Numbering is checked only if both copies were made within the two seconds whose names
        // were taken.
        const bool oneSecond = std::time(nullptr) <= now + 1;

        std::set<std::string> copies;
        std::multiset<std::string> texts;
        for (const std::string &name : fileNames(folder)) {
            if (std::regex_match(name, copyName)) {
                copies.insert(name);
            }
            // New copies are found by content, since only they start with "broken".
            if (fs::is_regular_file(folder / name) && readText(folder / name).starts_with("broken")) {
                texts.insert(readText(folder / name));
                // a name of its own: numbered where the second's first name was taken
                std::smatch parts;
                EXPECT_TRUE(std::regex_match(name, parts, copyName)) << name;
                if (c.numbered && oneSecond) {
                    EXPECT_TRUE(parts[2].matched) << name;
                }
            }
        }
        EXPECT_EQ(texts, std::multiset<std::string>(c.texts.begin(), c.texts.end()));
        EXPECT_LE(copies.size(), gantrix::maxDamagedCopies);
        for (const std::string &name : c.before) {
            EXPECT_EQ(fs::exists(folder / name), !c.gone.contains(name)) << name;
        }
        if (c.linked) {
            EXPECT_TRUE(fs::is_symlink(store.url));
            // The file in root named after the link's own stem is untouched.
            EXPECT_EQ(readText(root / ("settings.unreadable-" + old(0) + ".json")), "unrelated");
        }
    }
}

TEST(JSONFileStore, ReapplyKeepsWhatEachSideChanged)
{
    using nlohmann::json;
    const json rules = json::array({{{"id", "A"}, {"on", true}}, {{"id", "B"}, {"on", true}}});
    struct Case {
        const char *name;
        json base;
        json ours;
        json theirs;
        json expected;
    };
    // A member changed on one side only takes that side's value, and when both sides change the
    // same member, ours wins. Object elements of arrays are followed through additions, removals
    // and moves, so an edit on one side lands on the same element. Arrays of plain values take
    // ours whole.
    const Case cases[] = {
        {"different members", {{"a", 1}, {"b", 1}}, {{"a", 2}, {"b", 1}}, {{"a", 1}, {"b", 3}}, {{"a", 2}, {"b", 3}}},
        {"the same member: ours wins", {{"a", 1}}, {{"a", 2}}, {{"a", 3}}, {{"a", 2}}},
        {"a member ours removed", {{"a", 1}, {"b", 1}}, {{"b", 1}}, {{"a", 1}, {"b", 2}}, {{"b", 2}}},
        {"nested objects",
            {{"m", {{"x", 1}, {"y", 1}}}},
            {{"m", {{"x", 2}, {"y", 1}}}},
            {{"m", {{"x", 1}, {"z", 1}}}},
            {{"m", {{"x", 2}, {"z", 1}}}}},
        {"ours added an element, theirs edited another",
            {{"rules", rules}},
            {{"rules", json::array({rules[0], rules[1], {{"id", "C"}, {"on", true}}})}},
            {{"rules", json::array({rules[0], {{"id", "B"}, {"on", false}}})}},
            {{"rules", json::array({rules[0], {{"id", "B"}, {"on", false}}, {{"id", "C"}, {"on", true}}})}}},
        {"both added at the top",
            {{"rules", rules}},
            {{"rules", json::array({{{"id", "C"}}, rules[0], rules[1]})}},
            {{"rules", json::array({{{"id", "D"}}, rules[0], rules[1]})}},
            {{"rules", json::array({{{"id", "C"}}, {{"id", "D"}}, rules[0], rules[1]})}}},
        {"ours removed one, theirs edited the other",
            {{"rules", rules}},
            {{"rules", json::array({rules[1]})}},
            {{"rules", json::array({{{"id", "A"}, {"on", true}}, {{"id", "B"}, {"on", false}}})}},
            {{"rules", json::array({{{"id", "B"}, {"on", false}}})}}},
        {"theirs removed one ours left alone",
            {{"rules", rules}},
            {{"rules", json::array({rules[0], rules[1], {{"id", "C"}}})}},
            {{"rules", json::array({rules[0]})}},
            {{"rules", json::array({rules[0], {{"id", "C"}}})}}},
        {"ours reordered, theirs edited",
            {{"rules", rules}},
            {{"rules", json::array({rules[1], rules[0]})}},
            {{"rules", json::array({{{"id", "A"}, {"on", false}}, rules[1]})}},
            {{"rules", json::array({rules[1], {{"id", "A"}, {"on", false}}})}}},
        {"lists of plain values: ours wins", {{"l", {1, 2}}}, {{"l", {1, 2, 3}}}, {{"l", {2}}}, {{"l", {1, 2, 3}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gantrix::detail::reapplyChange(c.base, c.ours, c.theirs), c.expected);
        // with nothing changed on one side, the other side is the answer
        EXPECT_EQ(gantrix::detail::reapplyChange(c.base, c.base, c.theirs), c.theirs);
        EXPECT_EQ(gantrix::detail::reapplyChange(c.base, c.ours, c.base), c.ours);
    }
}

TEST_F(JSONFileStoreFile, SaveKeepsChangesMadeToTheFileSinceItWasRead)
{
    store.save(sample);
    StoreLoadOutcome outcome;
    std::optional<Note> base = store.load(outcome);
    // `seen` holds the bytes as read, to compare against the file when saving.
    std::optional<std::string> seen = outcome.bytes;
    ASSERT_EQ(seen, sampleBytes);

    // the steps of a hand edit and of saves, taken in turn
    Note ours = *base;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string key = "hand" + std::to_string(round);
        Note edited = *store.load();
        edited.counts[key] = round;
        // The hand edit writes indented JSON, so its bytes differ from the saved form.
        writeText(store.url, edited.toJson().dump(2));

        ours.text = "ours " + std::to_string(round);
        // The merge onto the hand-edited file keeps our text and every hand-added key, and seen
        // becomes the file's new bytes.
        const std::optional<Note> written = store.saveChange(ours, base, seen);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->text, ours.text);
        // Two original counts plus one hand key per round so far, so round 0 gives 3.
        EXPECT_EQ(written->counts.size(), 2U + round + 1);
        EXPECT_EQ(written->counts.at(key), round);
        EXPECT_EQ(store.load(), written);
        EXPECT_EQ(seen, readText(store.url));
        // The written record becomes both the base and our copy for the next round.
        base = written;
        ours = *written;
    }

    // a hand edit that does not decode (yet) is never written over
    writeText(store.url, "{\"text\":");
    ours.text = "while broken";
    // An undecodable file gives nullopt and stays as it is.
    EXPECT_EQ(store.saveChange(ours, base, seen), std::nullopt);
    EXPECT_EQ(readText(store.url), "{\"text\":");

    // a removed file is written again, and a file that cannot be read is not written over
    fs::remove(store.url);
    // With the file removed, ours is written as it stands.
    EXPECT_EQ(store.saveChange(ours, base, seen), ours);
    fs::remove(store.url);
    fs::create_directories(store.url);
    EXPECT_THROW(store.saveChange(ours, base, seen), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(store.url));
}

TEST_F(JSONFileStoreFile, SaveNeverWritesOverAFileTooLargeToRead)
{
    // a record that decodes, padded past the limit: the user's, though never read
    Note theirs = sample;
    theirs.text = "theirs";
    std::string padded = gantrix::Json::writeStoreJson(theirs.toJson());
    // Inserts maxStoreFileBytes spaces after the opening brace, which keeps the JSON valid but too
    // large to read.
    padded.insert(1, gantrix::maxStoreFileBytes, ' ');
    struct Case {
        const char *what;
        std::function<void()> swap;
    };
    const Case cases[] = {
        {"a valid record past the limit",
            [&] {
                writeText(store.url, padded);
            }},
        {"gigabytes of nothing",
            [&] {
                {
                    std::ofstream(store.url, std::ios::trunc).put('{');
                }
                // A 2 GiB sparse file that starts with "{".
                fs::resize_file(store.url, 2ULL << 30);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store.save(sample);
        StoreLoadOutcome outcome;
        const std::optional<Note> base = store.load(outcome);
        std::optional<std::string> seen = outcome.bytes;
        const std::optional<std::string> before = seen;
        c.swap();
        EXPECT_EQ(store.load(outcome), std::nullopt);
        EXPECT_EQ(outcome.status, Status::unreadable);
        // The size and inode are taken before the save, to show afterwards that the file was
        // neither replaced nor changed.
        const auto size = fs::file_size(store.url);
        const auto inode = inodeOf(store.url);

        Note ours = *base;
        ours.counts["ours"] = 3;
        try {
            store.saveChange(ours, base, seen);
            ADD_FAILURE() << "saved over a file it never read";
        } catch (const fs::filesystem_error &error) {
            // The save refuses with file_too_large rather than merging onto content it never read.
            EXPECT_EQ(error.code(), std::errc::file_too_large);
        }
        // the very file, every byte of it, and nothing beside it
        EXPECT_EQ(inodeOf(store.url), inode);
        EXPECT_EQ(fs::file_size(store.url), size);
        EXPECT_EQ(fileNames(store.url.parent_path()), std::set<std::string>{store.fileName()});
        EXPECT_EQ(seen, before) << "nothing was written";
    }
}
