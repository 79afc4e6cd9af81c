// The whole road of a link on a real desktop layer: the model, the desktop's application registry and launcher,
// and fake browsers whose programs write down the arguments they were started with.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/picker/PickerPanel.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/AppContext.h"
#include "Platform/AppRegistry.h"
#include "Platform/Launcher.h"
#include "Platform/ProcessIdentity.h"
#include "Platform/RunningApps.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/TemporaryHome.h"

using namespace brantle;
using brantle::test::linkLogEvents;
using brantle::test::ModelFixture;
using brantle::test::siteRule;
using brantle::test::waitUntil;
namespace fs = std::filesystem;

namespace
{

// The desktop every test here shares. The desktop layer reads its data folders once per process, so they are set
// before any test runs: only the fake browsers below are installed, nothing of the machine's.
struct Desktop {
    std::unique_ptr<testsupport::TemporaryHome> home;
    fs::path root; ///< programs under bin/, what they recorded under out/
    std::string problem; ///< why the desktop could not be set up; empty when it is ready
};

Desktop g_desktop;

// A program that records its arguments under `name`, then ends with `exitCode`.
testsupport::RecordingProgram writeRecorder(const std::string &name, int exitCode, bool executable)
{
    return testsupport::writeRecorder(g_desktop.root, name, exitCode, executable);
}

class DesktopEnvironment final : public ::testing::Environment
{
public:
    // once per process, not per repeat of the tests: the desktop layer keeps reading the folders it saw first
    void SetUp() override
    {
        if (g_desktop.home) {
            return;
        }
        g_desktop.home = std::make_unique<testsupport::TemporaryHome>(testsupport::TemporaryHome::Options{true});
        g_desktop.root = g_desktop.home->root();
        const fs::path applications = g_desktop.home->applications();
        fs::create_directories(applications);
        testsupport::writeRecordingBrowser(applications, g_desktop.root, "google-chrome", "Chrome");
        testsupport::writeRecordingBrowser(applications, g_desktop.root, "firefox", "Firefox");
        testsupport::writeRecordingBrowser(applications, g_desktop.root, "brave-browser", "Brave");
        testsupport::writeRecordingBrowser(applications,
            g_desktop.root,
            "org.example.Mail",
            "Mail",
            "x-scheme-handler/mailto;x-scheme-handler/ssh;");
        if (!testsupport::updateDesktopDatabase(applications)) {
            g_desktop.problem = "update-desktop-database failed";
            return;
        }
        // the first question fixes the folders the desktop layer reads for the rest of the process
        if (!platform::liveAppRegistry().appById("com.google.Chrome")) {
            g_desktop.problem = "the desktop layer does not see the fake browsers";
        }
    }
};

[[maybe_unused]] ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// The arguments of every start of the program recorded under `name` whose last argument is `link`.
std::vector<std::vector<std::string>> startsWith(const std::string &name, const std::string &link)
{
    const testsupport::RecordingProgram program{g_desktop.root / "bin" / (name + ".sh"), g_desktop.root / "out", name};
    std::vector<std::vector<std::string>> found;
    for (std::vector<std::string> &args : program.starts()) {
        if (!args.empty() && args.back() == link) {
            found.push_back(std::move(args));
        }
    }
    return found;
}

// A real model on the shared desktop: the desktop's registry and launcher, this run's settings folder, and the
// fixture's stand-ins for what this desktop does not have (menus of other programs, their scripting).
struct Road {
    ModelFixture f;
    fs::path logFile = f.home() / "links.jsonl";
    std::unique_ptr<gantrix::AppContext> context;
    std::optional<DesktopServices> desktop;
    std::unique_ptr<BrantleModel> model;

    // `liveHandlers`: default-handler changes reach the desktop layer (its temporary mimeapps.list)
    explicit Road(bool liveHandlers = false)
    {
        context = testsupport::brantleContext();
        // the desktop's own registry, launcher and processes; menus and scripts of other programs do not exist here
        const auto processes =
            std::make_shared<platform::ProcessIdentity>(platform::liveAppRegistry(), ModelFixture::selfID);
        desktop.emplace(DesktopServices{platform::liveAppRegistry(),
            platform::liveLauncher(),
            f.accessibility,
            f.appleScript,
            [processes] {
                return platform::runningApps(*processes);
            }});
        desktop->pidsOf = [processes](std::string_view appId) {
            return processes->pidsOf(appId);
        };
        desktop->beep = [] {};
        desktop->setHandler = [](const std::string &, const std::string &, HandlerCompletion done) {
            done(DefaultHandlerSeam::refused("a test run"));
        };
        if (liveHandlers) {
            desktop->setHandler = [](const std::string &app, const std::string &scheme, HandlerCompletion done) {
                DefaultHandlerSeam::setDefault(platform::liveAppRegistry(), app, scheme, std::move(done));
            };
            desktop->forgetHandler = [](const std::string &app, const std::string &scheme, HandlerCompletion done) {
                DefaultHandlerSeam::forget(platform::liveAppRegistry(), app, scheme, std::move(done));
            };
        }
        DebugOptions debug;
        debug.logFile = logFile;
        model = std::make_unique<BrantleModel>(*context, debug, *desktop);
    }

    void route(std::vector<Rule> rules)
    {
        model->editSettings([&](BrantleSettings &s) {
            s.rules = std::move(rules);
            s.fallbacks["web"] = Fallback{false, Target{"org.mozilla.firefox", std::nullopt, false, false}};
        });
    }

    // `activation`: the tokens of the click that brought the link
    void handle(const std::string &link, const platform::Activation &activation = {})
    {
        const auto url = gantrix::Url::parse(link);
        ASSERT_TRUE(url.has_value()) << link;
        const Request request{*url, Source{Source::App{"org.example.Mail"}}, Keys{}};
        if (activation.empty()) {
            model->road().handle(request, false, gantrix::uptimeSeconds());
            return;
        }
        auto click = std::make_shared<HandOffQueue::Click>(HandOffQueue::Click{activation, 1});
        model->road().queue().push(HandOffQueue::Item{request, click, false, gantrix::uptimeSeconds(), {}});
        model->road().queue().takeFirst();
    }

    // Waits for the program recorded under `name` to be started with `link` last; its arguments, or none.
    std::optional<std::vector<std::string>> started(const std::string &name, const std::string &link) const
    {
        if (!waitUntil([&] {
                return !startsWith(name, link).empty();
            })) {
            return std::nullopt;
        }
        return startsWith(name, link).front();
    }

    bool handedOver(std::size_t count) const
    {
        return waitUntil([&] {
            return linkLogEvents(logFile, "handed").size() >= count;
        });
    }
};

} // namespace

TEST(EndToEnd, RuleSendsTheLinkToItsBrowserWithTheRightSwitches)
{
    ASSERT_EQ(g_desktop.problem, "");
    struct Case {
        std::string name;
        Target target;
        std::string program;
        std::vector<std::string> switches;
    };
    const std::vector<Case> cases{
        {"plain", {"com.google.Chrome", std::nullopt, false, false}, "google-chrome", {}},
        {"browser profile",
            {"com.google.Chrome", "Profile 1", false, false},
            "google-chrome",
            {"--profile-directory=Profile 1"}},
        {"private window", {"com.google.Chrome", std::nullopt, true, false}, "google-chrome", {"--incognito"}},
        {"named profile", {"org.mozilla.firefox", "work", false, false}, "firefox", {"-P", "work"}},
        {"private profile window",
            {"org.mozilla.firefox", "work", true, false},
            "firefox",
            {"-P", "work", "-private-window"}},
    };
    Road road;
    std::vector<Rule> rules;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        rules.push_back(
            siteRule("case" + std::to_string(i) + ".test", Destination{Destination::Open{cases[i].target}}));
    }
    road.route(rules);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string link = "https://case" + std::to_string(i) + ".test/page?id=" + std::to_string(::getpid());
        road.handle(link);
        const auto args = road.started(c.program, link);
        ASSERT_TRUE(args.has_value()) << c.program << " never got " << link;
        std::vector<std::string> expected = c.switches;
        expected.push_back(link);
        EXPECT_EQ(*args, expected);

        ASSERT_FALSE(road.model->history().entries.empty());
        EXPECT_EQ(road.model->history().entries.front().link, link);
        EXPECT_EQ(road.model->history().entries.front().decision.why, Why{Why::Rule{rules[i].id}});
        ASSERT_FALSE(road.model->road().handOffs().entries().empty());
        EXPECT_EQ(road.model->road().handOffs().entries().back().app, c.target.app);
        ASSERT_TRUE(road.handedOver(i + 1));
        const auto handed = linkLogEvents(road.logFile, "handed").back();
        EXPECT_EQ(handed.at("app"), c.target.app);
        EXPECT_EQ(handed.at("error"), "");
    }
}

// The activation token a started browser saw, from the environment its program recorded; empty when none.
std::string recordedToken(const std::string &name)
{
    std::ifstream env(g_desktop.root / "out" / (name + ".env"));
    const std::string prefix = "XDG_ACTIVATION_TOKEN=";
    for (std::string line; std::getline(env, line);) {
        if (line.starts_with(prefix)) {
            return line.substr(prefix.size());
        }
    }
    return {};
}

TEST(EndToEnd, TheClicksTokenReachesTheBrowserARuleStartsAndThePickerAsksAFreshOne)
{
    ASSERT_EQ(g_desktop.problem, "");
    Road road;
    road.route({siteRule("token.test",
        Destination{Destination::Open{Target{"com.google.Chrome", std::nullopt, false, false}}})});
    // links of their own each run, so a repeat in this process never finds the records of the one before
    static int run = 0;
    const std::string pid = std::to_string(::getpid()) + "&run=" + std::to_string(++run);

    // a rule decides: the click's own token goes with the link
    const std::string byRule = "https://token.test/rule?pid=" + pid;
    road.handle(byRule, platform::Activation{"wl-click-token", {}});
    ASSERT_TRUE(road.started("google-chrome", byRule).has_value());
    EXPECT_EQ(recordedToken("google-chrome"), "wl-click-token");

    // the picker decides: the browser gets a token of the choosing press, not the click's
    PickerPanel picker([] {
        return true;
    });
    picker.model = road.model.get();
    picker.isKey = [] {
        return true;
    };
    picker.freshToken = [] {
        return std::string("wl-fresh-token");
    };
    const std::string byPicker = "https://picked.test/?pid=" + pid;
    const gantrix::Url link = *gantrix::Url::parse(byPicker);
    picker.show(PickerRequest{Request{link, Source{}, Keys{}},
                    link,
                    {Browsers::Choice{Target{"com.google.Chrome", std::nullopt, false, false}, "Chrome", "Chrome"}}},
        QPoint(0, 0));
    picker.choose(0, false);
    ASSERT_TRUE(road.started("google-chrome", byPicker).has_value());
    EXPECT_EQ(recordedToken("google-chrome"), "wl-fresh-token");
}

TEST(EndToEnd, MissingOrFailingBrowserGoesToTheFallbackBrowser)
{
    ASSERT_EQ(g_desktop.problem, "");
    struct Case {
        std::string name;
        Target target;
        bool breakBrave;
        std::string why;
    };
    const std::vector<Case> cases{
        {"not installed", {"com.vivaldi.Vivaldi", std::nullopt, false, false}, false, "missingTarget"},
        // the program cannot be started any more: the hand-off fails and the link is decided again
        {"fails to start", {"com.brave.Browser", std::nullopt, false, false}, true, "rule"},
        {"fails to start with a profile", {"com.brave.Browser", "Profile 2", false, false}, true, "rule"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        Road road;
        road.route({siteRule("missing.test", Destination{Destination::Open{c.target}})});
        const fs::path brave = g_desktop.root / "bin/brave-browser.sh";
        if (c.breakBrave) {
            fs::permissions(brave, fs::perms::owner_read | fs::perms::owner_write);
        }
        const std::string link = "https://missing.test/" + std::to_string(i) + "?pid=" + std::to_string(::getpid());
        road.handle(link);
        const auto args = road.started("firefox", link);
        fs::permissions(brave, fs::perms::owner_all);
        ASSERT_TRUE(args.has_value()) << "the fallback browser never got " << link;
        EXPECT_EQ(*args, std::vector<std::string>{link});
        EXPECT_TRUE(startsWith("brave-browser", link).empty());

        const auto links = linkLogEvents(road.logFile, "link");
        ASSERT_EQ(links.size(), 1U);
        EXPECT_TRUE(links.front().at("why").get<std::string>().starts_with(c.why));
        // the history shows the first decision, even when the fallback took over
        ASSERT_EQ(road.model->history().entries.size(), 1U);
        EXPECT_EQ(road.model->history().entries.front().decision.destination.target(),
            c.why == "rule" ? std::optional<Target>(c.target)
                            : std::optional<Target>(Target{"org.mozilla.firefox", std::nullopt, false, false}));
    }
}

TEST(EndToEnd, RuleScriptReceivesTheLinkUntouched)
{
    ASSERT_EQ(g_desktop.problem, "");
    struct Case {
        std::string name;
        bool executable;
        int exitCode;
    };
    const std::vector<Case> cases{
        {"executable", true, 0},
        {"read through the shell", false, 0},
        {"failing script", true, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "script" + std::to_string(i) + "-" + std::to_string(::getpid());
        const fs::path script = writeRecorder(name, c.exitCode, c.executable).script;
        Road road;
        road.route({siteRule("script.test", Destination{Destination::Script{script.string()}})});
        // characters a shell would act on must arrive as they are
        const std::string link = "https://script.test/run;$(id)&x=$HOME?q='a'*&n=" + std::to_string(i);
        road.handle(link);
        const auto args = road.started(name, link);
        ASSERT_TRUE(args.has_value()) << "the script never ran";
        EXPECT_EQ(*args, std::vector<std::string>{link});
        if (c.exitCode != 0) {
            // a failing script is followed by the fallback browser with the same link
            const auto fallback = road.started("firefox", link);
            ASSERT_TRUE(fallback.has_value());
            EXPECT_EQ(*fallback, std::vector<std::string>{link});
        }
    }
}

TEST(EndToEnd, ScriptOrProfileThatCouldBeAnOptionNeverRunsAndTheLinkGoesOn)
{
    ASSERT_EQ(g_desktop.problem, "");
    // a file named like the shell's option in the working folder, as an attacker would leave it
    const fs::path optionFile = fs::current_path() / "-c";
    const bool madeOptionFile = !fs::exists(optionFile);
    std::ofstream(optionFile) << "true\n";
    const fs::path folder = g_desktop.root / "a-folder";
    fs::create_directories(folder);
    struct Case {
        std::string name;
        Destination destination;
        std::string program; ///< the program that must get the link instead
    };
    const std::vector<Case> cases{
        {"script named like an option", Destination{Destination::Script{"-c"}}, "firefox"},
        {"script given without its folder", Destination{Destination::Script{"bin/firefox.sh"}}, "firefox"},
        {"script that is a folder", Destination{Destination::Script{folder.string()}}, "firefox"},
        {"firefox profile named like an option",
            Destination{Destination::Open{Target{"org.mozilla.firefox", "-no-remote", false, false}}},
            "google-chrome"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        Road road;
        road.route({siteRule("sc.test", c.destination)});
        if (c.program != "firefox") {
            road.model->editSettings([](BrantleSettings &s) {
                s.fallbacks["web"] = Fallback{false, Target{"com.google.Chrome", std::nullopt, false, false}};
            });
        }
        const fs::path marker = g_desktop.root / ("pwned-" + std::to_string(i));
        const std::string link = "https://sc.test/x;touch$IFS" + marker.string() + ";" + std::to_string(::getpid());
        road.handle(link);
        const auto args = road.started(c.program, link);
        ASSERT_TRUE(args.has_value()) << c.program << " never got the link";
        EXPECT_EQ(*args, std::vector<std::string>{link});
        EXPECT_FALSE(fs::exists(marker)) << "the link ran as shell text";
        for (const auto &start : startsWith("firefox", link)) {
            EXPECT_EQ(std::count(start.begin(), start.end(), "-no-remote"), 0);
        }
    }
    if (madeOptionFile) {
        fs::remove(optionFile);
    }
}

TEST(EndToEnd, RewriteThatGrowsTheLinkTooLongIsDecidedAgainWithTheLinkAsItArrived)
{
    ASSERT_EQ(g_desktop.problem, "");
    Road road;
    Rule rule = siteRule("long.test", Destination{Destination::Open{Target{"com.google.Chrome", "P1", false, false}}});
    rule.rewrite = Rewrite{"(a+)$", "$1$1"};
    road.route({rule});
    const std::string link = "https://long.test/" + std::to_string(::getpid()) + "?q=" + std::string(100000, 'a');
    road.handle(link);
    const auto args = road.started("firefox", link);
    ASSERT_TRUE(args.has_value()) << "the link was lost";
    EXPECT_EQ(*args, std::vector<std::string>{link});
    EXPECT_TRUE(road.model->history().entries.front().decision.url.absoluteString().size() > link.size());
}

TEST(EndToEnd, MakeDefaultFromABuildThatWasNeverInstalledWritesTheUsersOwnEntry)
{
    ASSERT_EQ(g_desktop.problem, "");
    const fs::path entry = g_desktop.home->applications() / "com.gantrix.Brantle.desktop";
    // other tests of this process install the entry too: it goes before and after, so this one starts from a build
    // that was never installed
    fs::remove(entry);
    const struct RemoveEntry {
        const fs::path &entry;
        ~RemoveEntry() { fs::remove(entry); }
    } removeEntry{entry};
    ASSERT_TRUE(waitUntil([] {
        return !platform::liveAppRegistry().appById(ModelFixture::selfID);
    })) << "not installed";
    Road road(true);
    std::vector<std::string> failures;
    road.model->role().makeDefault([&](const std::string &why) {
        failures.push_back(why);
    });
    ASSERT_TRUE(waitUntil([&] {
        return road.model->status().isBrantle() || !failures.empty();
    }));
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_TRUE(road.model->status().isBrantle());

    const std::string text = ModelFixture::readFile(entry);
    // the forwarder beside this program, as `make run` leaves it in the build tree
    const fs::path forwarder = fs::read_symlink("/proc/self/exe").parent_path() / "brantle";
    EXPECT_NE(text.find("\nExec=" + forwarder.string() + " %U\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=" + forwarder.string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=" + forwarder.string() + " pause\n"), std::string::npos) << text;
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry.string() + "'").c_str()), 0);
    const auto https = platform::liveAppRegistry().defaultForScheme("https");
    ASSERT_TRUE(https);
    EXPECT_EQ(https->path, entry.string());
}

// What the desktop's own tool answers for the default handler of a scheme, in a process of its own on the shared
// desktop (a model fixture points this process's variables at a home of its own).
std::string gioDefault(const std::string &scheme)
{
    const testsupport::TemporaryHome &home = *g_desktop.home;
    const std::string command = "env HOME='" + home.root().string() + "' XDG_CONFIG_HOME='" + home.configHome().string()
        + "' XDG_DATA_HOME='" + home.dataHome().string() + "' XDG_DATA_DIRS='" + home.systemData().string()
        + "' XDG_CONFIG_DIRS='" + home.systemConfig().string() + "' gio mime x-scheme-handler/" + scheme + " 2>&1";
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out.substr(0, out.find('\n'));
}

TEST(EndToEnd, StopUsingGivesEveryKindBackAndNoneReachesThisAppAgain)
{
    ASSERT_EQ(g_desktop.problem, "");
    const fs::path list = g_desktop.home->configHome() / "mimeapps.list";
    // Firefox had web links and Mail had mail links; ssh has another app but no default, tel no other app at all
    ModelFixture::writeFile(list,
        "[Default Applications]\nx-scheme-handler/http=firefox.desktop\nx-scheme-handler/https=firefox.desktop\n"
        "x-scheme-handler/mailto=org.example.Mail.desktop\n\n[Added Associations]\n"
        "x-scheme-handler/mailto=org.example.Mail.desktop;\n");
    const std::map<std::string, std::string> before{{"http", gioDefault("http")},
        {"https", gioDefault("https")},
        {"mailto", gioDefault("mailto")},
        {"ssh", gioDefault("ssh")},
        {"tel", gioDefault("tel")}};
    ASSERT_NE(before.at("https").find("firefox.desktop"), std::string::npos) << before.at("https");

    Road road(true);
    std::vector<std::string> failures;
    road.model->role().makeDefault([&](const std::string &why) {
        failures.push_back(why);
    });
    ASSERT_TRUE(waitUntil([&] {
        return road.model->status().isBrantle() || !failures.empty();
    }));
    ASSERT_EQ(failures, std::vector<std::string>{});
    for (const char *kind : {"mail", "ssh", "tel"}) {
        road.model->role().takeOver(LinkKind(kind));
    }
    ASSERT_TRUE(waitUntil([&] {
        return road.model->role().kindsHeld().size() == 4;
    }));
    for (const char *scheme : {"https", "mailto", "ssh", "tel"}) {
        EXPECT_NE(gioDefault(scheme).find("com.gantrix.Brantle.desktop"), std::string::npos) << scheme;
    }

    std::optional<std::vector<GiveBackResult>> results;
    road.model->role().stopUsing([&](std::vector<GiveBackResult> got) {
        results = std::move(got);
    });
    ASSERT_TRUE(waitUntil([&] {
        return results.has_value();
    }));

    struct Case {
        std::string kind;
        std::string scheme;
        std::optional<std::string> handler; ///< what the kind went back to
    };
    // in the order they went back: the other kinds in list order, web last
    const std::vector<Case> cases{
        {"mail", "mailto", "org.example.Mail"},
        {"tel", "tel", std::nullopt},
        {"ssh", "ssh", "org.example.Mail"},
        {"web", "https", "org.mozilla.firefox"},
    };
    ASSERT_EQ(results->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.kind);
        EXPECT_EQ((*results)[i].kind, LinkKind(c.kind));
        EXPECT_EQ((*results)[i].failure, "");
        EXPECT_EQ((*results)[i].handler, c.handler);
        // as the desktop's own tool sees it: what it was before, never this application
        const std::string now = gioDefault(c.scheme);
        EXPECT_EQ(now.find("com.gantrix.Brantle"), std::string::npos) << now;
        EXPECT_EQ(now, before.at(c.scheme));
    }
    EXPECT_EQ(gioDefault("http"), before.at("http"));
    // nothing of this application stays in the user's choices
    EXPECT_EQ(ModelFixture::readFile(list).find("com.gantrix.Brantle"), std::string::npos)
        << ModelFixture::readFile(list);
}
