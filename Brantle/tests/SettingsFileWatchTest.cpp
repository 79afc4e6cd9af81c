// Tests of SettingsFileWatch: hand edits reloaded, broken or oversized files kept, folders swapped.
#include "Brantle/model/SettingsFileWatch.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/WordsSettingsFile.h"

namespace fs = std::filesystem;
using brantle::BrantleSettings;
using brantle::Destination;
using brantle::Rule;
using brantle::SettingsFileProblem;
using brantle::Target;
using brantle::test::ModelFixture;
using brantle::test::siteRule;
using brantle::test::waitUntil;

namespace
{

// how an editor that saves by rename writes the file
void replaceByRename(const fs::path &file, const std::string &text)
{
    const fs::path temporary = file.parent_path() / ".settings.json.edit";
    ModelFixture::writeFile(temporary, text);
    fs::rename(temporary, file);
}

std::string settingsText(const std::vector<Rule> &rules)
{
    BrantleSettings settings;
    settings.rules = rules;
    return settings.toJson().dump(2);
}

Rule openRule(const std::string &host, const std::string &app)
{
    return siteRule(host, Destination{Destination::Open{Target{app, std::nullopt, false, false}}});
}

// a model with one saved rule, watching its file, and every notice it gave
struct WatchedModel {
    ModelFixture f;
    brantle::BrantleModel &model;
    std::vector<QString> notices;

    WatchedModel()
        : model(f.makeModel())
    {
        model.editSettings([](BrantleSettings &s) {
            s.rules = {openRule("first.example", "firefox")};
        });
        model.performPendingSave();
        QObject::connect(&model, &brantle::BrantleModel::settingsFileProblem, [this](const QString &notice) {
            notices.push_back(notice);
        });
        model.watchSettingsFile();
    }
};

} // namespace

TEST(SettingsFileWatch, DecodeTellsWhereTheSyntaxBreaks)
{
    struct Case {
        std::string text;
        long long line;
        long long column;
    };
    const std::vector<Case> cases{
        {"{\"rules\": [,]}", 1, 12},
        {"{\n  \"rules\": [\n    {\"on\": tru}\n  ]\n}", 3, 15},
        {"", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = brantle::decodeSettingsText(c.text);
        ASSERT_TRUE(std::holds_alternative<SettingsFileProblem>(decoded));
        const auto &problem = std::get<SettingsFileProblem>(decoded);
        EXPECT_EQ(problem.line, c.line);
        EXPECT_EQ(problem.column, c.column);
        // the log line gives the place: the reader's account adds what broke, without its own id or the place again
        EXPECT_FALSE(problem.message.empty());
        for (const char *said : {"[json", "parse error", "line", "column"}) {
            EXPECT_EQ(problem.message.find(said), std::string::npos) << problem.message;
        }
    }
    // nesting deeper than any settings need is refused before it is parsed, with its reason
    const auto deep = brantle::decodeSettingsText("{\"rules\":" + std::string(4 << 20, '['));
    ASSERT_TRUE(std::holds_alternative<SettingsFileProblem>(deep));
    EXPECT_NE(std::get<SettingsFileProblem>(deep).message.find("nest"), std::string::npos);
    // valid JSON that is not a settings record has no place to point at, only a reason
    const auto notSettings = brantle::decodeSettingsText("[1, 2]");
    ASSERT_TRUE(std::holds_alternative<SettingsFileProblem>(notSettings));
    EXPECT_FALSE(std::get<SettingsFileProblem>(notSettings).line);
    EXPECT_FALSE(std::get<SettingsFileProblem>(notSettings).message.empty());
}

// What the notice says of a file that is JSON but no settings: the program's own words, never the reader's.
TEST(SettingsFileWatch, ABrokenFileIsToldInTheProgramsOwnWords)
{
    const std::pair<std::string, std::string> cases[] = {
        {"[1]", "the file should hold an object, not a list"},
        {"\"rules\"", "the file should hold an object, not text"},
        {"null", "the file should hold an object, not null"},
        {"true", "the file should hold an object, not true or false"},
        {"42", "the file should hold an object, not a number"},
        {"{\"rules\":" + std::string(2000, '[') + std::string(2000, ']') + "}", "values nest more than"},
    };
    for (const auto &[text, why] : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        const auto decoded = brantle::decodeSettingsText(text);
        ASSERT_TRUE(std::holds_alternative<SettingsFileProblem>(decoded));
        const SettingsFileProblem &problem = std::get<SettingsFileProblem>(decoded);
        EXPECT_TRUE(problem.why.starts_with(why)) << problem.why;
        const std::string notice = brantle::Words::settingsFileBroken("Brantle", problem.why);
        for (const char *library : {"Expected", "decode", "Dictionary", "typeMismatch", "..", "[json"}) {
            EXPECT_EQ(notice.find(library), std::string::npos) << notice;
        }
    }
}

TEST(SettingsFileWatch, HandEditThatDecodesIsReloadedAndNotRewritten)
{
    WatchedModel w;
    const std::string edited = settingsText({openRule("second.example", "chromium"), openRule("third.example", "x")});
    replaceByRename(w.f.settingsFile(), edited);

    ASSERT_TRUE(waitUntil([&] {
        return w.model.settings().rules.size() == 2;
    }));
    EXPECT_EQ(w.model.settings().rules[0].hosts[0].host, "second.example");
    EXPECT_FALSE(w.model.savePending());
    EXPECT_EQ(ModelFixture::readFile(w.f.settingsFile()), edited);
    EXPECT_TRUE(w.notices.empty());

    // a file written in place (no rename) is seen too
    const std::string inPlace = settingsText({openRule("fourth.example", "firefox")});
    ModelFixture::writeFile(w.f.settingsFile(), inPlace);
    ASSERT_TRUE(waitUntil([&] {
        return w.model.settings().rules.size() == 1;
    }));
    EXPECT_EQ(w.model.settings().rules[0].hosts[0].host, "fourth.example");
}

TEST(SettingsFileWatch, OwnSaveIsNotReadBackOverANewerChange)
{
    WatchedModel w;
    // the file holds the first rule, which the model wrote; a newer change waits for its save
    const Rule newer = openRule("newer.example", "firefox");
    w.model.editSettings([&](BrantleSettings &s) {
        s.rules = {newer};
    });
    ASSERT_TRUE(w.model.savePending());
    w.model.reloadSettingsFile();
    ASSERT_EQ(w.model.settings().rules.size(), 1u);
    EXPECT_EQ(w.model.settings().rules[0], newer);
    EXPECT_TRUE(w.model.savePending());
    ASSERT_TRUE(waitUntil([&] {
        return !w.model.savePending();
    }));
    const auto onDisk = brantle::decodeSettingsText(ModelFixture::readFile(w.f.settingsFile()));
    ASSERT_TRUE(std::holds_alternative<BrantleSettings>(onDisk));
    EXPECT_EQ(std::get<BrantleSettings>(onDisk).rules, std::vector<Rule>{newer});
}

TEST(SettingsFileWatch, BrokenFileKeepsRulesTellsOnceAndIsNotSavedOverUntilFixed)
{
    WatchedModel w;
    const std::vector<Rule> before = w.model.settings().rules;
    const std::string broken = "{\n  \"rules\": [\n    {\"on\": tru}\n  ]\n}";
    replaceByRename(w.f.settingsFile(), broken);
    ASSERT_TRUE(waitUntil([&] {
        return !w.notices.empty();
    }));
    EXPECT_TRUE(w.model.settingsFileBroken());
    EXPECT_EQ(w.model.settings().rules, before);
    EXPECT_NE(w.notices[0].indexOf(QStringLiteral("line 3, column 15")), -1) << w.notices[0].toStdString();

    // broken again in another way: still one notice; nothing the model does on its own writes the file
    const std::string brokenAgain = broken + "\n";
    replaceByRename(w.f.settingsFile(), brokenAgain);
    w.model.reloadSettingsFile();
    w.model.scheduleSave();
    w.model.performPendingSave();
    EXPECT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(ModelFixture::readFile(w.f.settingsFile()), brokenAgain);

    // fixed by hand: read, and a later breakage is told again
    replaceByRename(w.f.settingsFile(), settingsText({openRule("fixed.example", "firefox")}));
    ASSERT_TRUE(waitUntil([&] {
        return !w.model.settingsFileBroken() && w.model.settings().rules.size() == 1
            && w.model.settings().rules[0].hosts[0].host == "fixed.example";
    }));
    replaceByRename(w.f.settingsFile(), "{");
    ASSERT_TRUE(waitUntil([&] {
        return w.notices.size() == 2;
    }));
}

TEST(SettingsFileWatch, ChangingASettingSavesOverTheBrokenFile)
{
    WatchedModel w;
    replaceByRename(w.f.settingsFile(), "not json");
    ASSERT_TRUE(waitUntil([&] {
        return w.model.settingsFileBroken();
    }));
    w.model.editSettings([](BrantleSettings &s) {
        s.rules.push_back(openRule("added.example", "firefox"));
    });
    EXPECT_FALSE(w.model.settingsFileBroken());
    w.model.performPendingSave();
    const auto onDisk = brantle::decodeSettingsText(ModelFixture::readFile(w.f.settingsFile()));
    ASSERT_TRUE(std::holds_alternative<BrantleSettings>(onDisk));
    EXPECT_EQ(std::get<BrantleSettings>(onDisk).rules.size(), 2u);
    EXPECT_EQ(w.model.settings().rules.size(), 2u);
    // the hand edit written over is kept beside it, as a start keeps a damaged file
    std::vector<std::string> kept;
    for (const auto &entry : fs::directory_iterator(w.f.settingsFile().parent_path())) {
        if (entry.path().filename().string().starts_with("settings.unreadable-")) {
            kept.push_back(ModelFixture::readFile(entry.path()));
        }
    }
    EXPECT_EQ(kept, std::vector<std::string>{"not json"});
}

TEST(SettingsFileWatch, ReadsOnlyARegularFileOfASaneSize)
{
    ModelFixture f;
    const fs::path dir = f.home() / "read";
    fs::create_directories(dir);
    const std::string valid = settingsText({openRule("a.example", "firefox")});
    // valid JSON padded with blanks: only the size can refuse it
    const std::string padded = valid + std::string(brantle::maxSettingsFileBytes - valid.size(), ' ');
    struct Case {
        const char *name;
        std::string text; ///< written to the file; none of it for the special files
        std::string kind; ///< "settings" or "error"
    };
    const std::vector<Case> cases{
        {"small", valid, "settings"},
        {"at the limit", padded, "settings"},
        {"one byte over the limit", padded + " ", "error"},
        {"a pipe in its place", "", "error"},
        {"a folder in its place", "", "error"},
        {"missing", "", "error"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path file = dir / ("settings" + std::to_string(i) + ".json");
        if (!c.text.empty()) {
            ModelFixture::writeFile(file, c.text);
        } else if (std::string(c.name) == "a pipe in its place") {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (std::string(c.name) == "a folder in its place") {
            fs::create_directories(file);
        }
        const auto read = brantle::readSettingsFile(file);
        EXPECT_EQ(std::holds_alternative<BrantleSettings>(read), c.kind == "settings");
        EXPECT_EQ(std::holds_alternative<std::error_code>(read), c.kind == "error");
        if (!c.text.empty() && c.kind == "error") {
            // refused unread: too large to be settings, as a file refused at start
            EXPECT_EQ(std::get<std::error_code>(read), std::errc::file_too_large);
        }
    }
}

namespace
{

// the hosts of the model's rules, in order
std::vector<std::string> hostsOf(const std::vector<Rule> &rules)
{
    std::vector<std::string> hosts;
    for (const Rule &rule : rules) {
        hosts.push_back(rule.hosts.empty() ? std::string() : rule.hosts[0].host);
    }
    return hosts;
}

std::vector<std::string> hostsOnDisk(const fs::path &file)
{
    const auto onDisk = brantle::decodeSettingsText(ModelFixture::readFile(file));
    EXPECT_TRUE(std::holds_alternative<BrantleSettings>(onDisk));
    return std::holds_alternative<BrantleSettings>(onDisk) ? hostsOf(std::get<BrantleSettings>(onDisk).rules)
                                                           : std::vector<std::string>{};
}

// a hand edit as a script makes it: read the file, add a rule, write it back by rename
void handAddsRule(const fs::path &file, const std::string &host)
{
    auto decoded = brantle::decodeSettingsText(ModelFixture::readFile(file));
    ASSERT_TRUE(std::holds_alternative<BrantleSettings>(decoded));
    BrantleSettings settings = std::get<BrantleSettings>(decoded);
    settings.rules.push_back(openRule(host, "chromium"));
    replaceByRename(file, settings.toJson().dump(2));
}

} // namespace

TEST(SettingsFileWatch, OversizedOrDeeplyNestedHandEditKeepsTheSettingsAndIsNotSavedOver)
{
    // the nesting as large as the file may be, most of it brackets: refused before it is parsed
    std::string deep = "{\"rules\":" + std::string(brantle::maxSettingsFileBytes / 2 - 16, '[');
    deep += std::string(brantle::maxSettingsFileBytes - deep.size() - 1, ']') + "}";
    struct Case {
        const char *what;
        std::string text;
        // never read, so as a file unreadable at start: not even a changed setting is saved over it
        bool unread;
    };
    const Case cases[] = {
        {"larger than a settings file may be",
            settingsText({openRule("huge.example", "firefox")}) + std::string(brantle::maxSettingsFileBytes, ' '),
            true},
        {"nested far too deep", deep, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WatchedModel w;
        const std::vector<Rule> before = w.model.settings().rules;
        replaceByRename(w.f.settingsFile(), c.text);
        ASSERT_TRUE(waitUntil([&] {
            return !w.notices.empty() || w.model.settingsFileLocked();
        }));
        EXPECT_EQ(w.model.settingsFileBroken(), !c.unread);
        EXPECT_EQ(w.model.settingsFileLocked(), c.unread);
        EXPECT_EQ(w.model.settings().rules, before);
        w.model.scheduleSave();
        w.model.performPendingSave();
        EXPECT_EQ(fs::file_size(w.f.settingsFile()), c.text.size()) << "the file was saved over";
        if (!c.unread) {
            continue;
        }
        const auto addRule = [&w](const char *site) {
            w.model.editSettings([site](BrantleSettings &s) {
                s.rules.push_back(openRule(site, "firefox"));
            });
            w.model.performPendingSave();
        };
        addRule("second.example");
        EXPECT_EQ(fs::file_size(w.f.settingsFile()), c.text.size()) << "a changed setting saved over it";
        // once the user takes the file away, saves write it again
        fs::remove(w.f.settingsFile());
        ASSERT_TRUE(waitUntil([&] {
            return !w.model.settingsFileLocked();
        }));
        addRule("third.example");
        EXPECT_EQ(hostsOnDisk(w.f.settingsFile()),
            (std::vector<std::string>{"first.example", "second.example", "third.example"}));
    }
}

TEST(SettingsFileWatch, FolderDeletedSwappedOrRenamedIsWatchedAgain)
{
    ModelFixture f;
    const fs::path file = f.settingsFile();
    const fs::path folder = file.parent_path();
    const std::string away = folder.string() + ".away";
    const fs::path parent = folder.parent_path();
    const fs::path parentAway = parent.string() + ".away";
    const fs::path grandparent = parent.parent_path();
    const fs::path grandparentAway = grandparent.string() + ".away";
    ModelFixture::writeFile(file, settingsText({}));
    brantle::SettingsFileWatch watch(file);
    int seen = 0;
    QObject::connect(&watch, &brantle::SettingsFileWatch::changed, [&seen] {
        ++seen;
    });
    // each step waits until the watch has looked at the result, so that the next step meets the folder as it is
    const auto step = [&](const std::function<void()> &change) {
        const int before = seen;
        change();
        return waitUntil([&] {
            return seen > before;
        });
    };
    struct Case {
        const char *name;
        std::vector<std::function<void()>> steps;
    };
    const Case cases[] = {
        {"deleted, then made again",
            {[&] {
                 fs::remove_all(folder);
             },
                [&] {
                    ModelFixture::writeFile(file, settingsText({openRule("made.example", "firefox")}));
                }}},
        {"swapped for another folder",
            {[&] {
                 ModelFixture::writeFile(away + "/settings.json", settingsText({}));
                 fs::rename(folder, folder.string() + ".old");
             },
                [&] {
                    fs::rename(away, folder);
                    fs::remove_all(folder.string() + ".old");
                }}},
        {"renamed away and back",
            {[&] {
                 fs::rename(folder, away);
             },
                [&] {
                    fs::rename(away, folder);
                }}},
        {"its parent renamed away, made again and the file copied back",
            {[&] {
                 fs::rename(parent, parentAway);
             },
                [&] {
                    fs::create_directories(folder);
                    fs::copy_file(parentAway / folder.filename() / file.filename(), file);
                }}},
        {"the folder two above renamed away and back",
            {[&] {
                 fs::rename(grandparent, grandparentAway);
             },
                [&] {
                    fs::rename(grandparentAway, grandparent);
                }}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &change : c.steps) {
            ASSERT_TRUE(step(change));
        }
        // the watch holds on in the folder now in place: later hand edits are seen, in place and by rename
        ASSERT_TRUE(step([&] {
            ModelFixture::writeFile(file, settingsText({openRule("edited.example", "firefox")}));
        }));
        ASSERT_TRUE(step([&] {
            replaceByRename(file, settingsText({openRule("renamed.example", "firefox")}));
        }));
    }
}

TEST(SettingsFileWatch, ModelReloadsHandEditsInASwappedFolder)
{
    struct Case {
        const char *name;
        std::function<void(const fs::path &folder)> swap;
    };
    const Case cases[] = {
        {"the settings folder swapped for another",
            [](const fs::path &folder) {
                ModelFixture::writeFile(folder.string() + ".new/settings.json",
                    settingsText({openRule("swapped.example", "firefox")}));
                fs::rename(folder, folder.string() + ".old");
                fs::rename(folder.string() + ".new", folder);
            }},
        {"the configuration folder moved away, made again and the file copied back",
            [](const fs::path &folder) {
                const fs::path config = folder.parent_path();
                fs::rename(config, config.string() + ".away");
                fs::create_directories(folder);
                ModelFixture::writeFile(folder / "settings.json",
                    settingsText({openRule("swapped.example", "firefox")}));
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WatchedModel w;
        const fs::path file = w.f.settingsFile();
        c.swap(file.parent_path());
        ASSERT_TRUE(waitUntil([&] {
            return hostsOf(w.model.settings().rules) == std::vector<std::string>{"swapped.example"};
        }));
        // and every later hand edit
        for (const char *host : {"later.example", "last.example"}) {
            handAddsRule(file, host);
            ASSERT_TRUE(waitUntil([&] {
                return hostsOf(w.model.settings().rules).back() == host;
            }));
        }
        EXPECT_FALSE(w.model.savePending());
        EXPECT_TRUE(w.notices.empty());
    }
}

TEST(SettingsFileWatch, HandEditsRacingSavesAreAllKept)
{
    WatchedModel w;
    const fs::path file = w.f.settingsFile();
    std::vector<std::string> expected = {"first.example"};
    // each round: the model changes a setting, a script edits the file, and one of the two lands first; the three
    // ways a save meets a hand edit: the save finds the file changed, the reload finds a save waiting, or an
    // action's immediate save finds the file changed
    enum class Order {
        saveAfterEdit,
        reloadBeforeSave,
        immediateSave
    };
    for (int round = 0; round < 9; ++round) {
        const auto order = static_cast<Order>(round % 3);
        SCOPED_TRACE(round);
        const std::string ours = "model" + std::to_string(round) + ".example";
        const std::string theirs = "hand" + std::to_string(round) + ".example";
        w.model.editSettings([&](BrantleSettings &s) {
            s.rules.push_back(openRule(ours, "firefox"));
        });
        handAddsRule(file, theirs);
        switch (order) {
        case Order::saveAfterEdit:
            w.model.performPendingSave();
            break;
        case Order::reloadBeforeSave:
            w.model.reloadSettingsFile();
            EXPECT_TRUE(w.model.savePending());
            w.model.performPendingSave();
            break;
        case Order::immediateSave:
            w.model.saveSettingsNow();
            EXPECT_FALSE(w.model.savePending());
            break;
        }
        expected.push_back(ours);
        expected.push_back(theirs);
        std::vector<std::string> inModel = hostsOf(w.model.settings().rules);
        std::vector<std::string> onDisk = hostsOnDisk(file);
        std::sort(inModel.begin(), inModel.end());
        std::sort(onDisk.begin(), onDisk.end());
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(inModel, sorted);
        EXPECT_EQ(onDisk, sorted);
    }
    // the watch's own late look changes nothing
    w.model.reloadSettingsFile();
    EXPECT_EQ(hostsOf(w.model.settings().rules).size(), expected.size());
    EXPECT_TRUE(w.notices.empty());
}

TEST(SettingsFileWatch, SavesGoThroughALinkOnlyToARegularFile)
{
    ModelFixture f;
    const fs::path real = f.home() / "dotfiles" / "brantle.json";
    ModelFixture::writeFile(real, "not json");
    fs::create_directories(f.settingsFile().parent_path());
    fs::create_symlink(real, f.settingsFile());
    brantle::BrantleModel &model = f.makeModel();
    // the damaged file behind the link is kept aside; the link stays and the next save reaches the file
    EXPECT_TRUE(fs::is_symlink(f.settingsFile()));
    model.editSettings([](BrantleSettings &s) {
        s.rules = {openRule("linked.example", "firefox")};
    });
    model.performPendingSave();
    EXPECT_TRUE(fs::is_symlink(f.settingsFile()));
    EXPECT_EQ(hostsOnDisk(real), std::vector<std::string>{"linked.example"});

    // the link now leads to a pipe: the save is refused and logged, the pipe stays
    const fs::path pipe = f.home() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::remove(f.settingsFile());
    fs::create_symlink(pipe, f.settingsFile());
    model.editSettings([](BrantleSettings &s) {
        s.rules = {openRule("piped.example", "firefox")};
    });
    model.performPendingSave();
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(f.settingsFile()));
    EXPECT_THROW(model.saveSettingsNow(), std::exception);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}
