// Tests of Autostart: switching the user's entry, reading it, hiding system entries and bad ids.
#include "Platform/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/ExecLine.h"
#include "TempDesktop.h"

namespace fs = std::filesystem;
using namespace platform;

namespace
{

// Each test works in a folder of its own. The user's config folder is user/, which is not made up
// front, and the one system config folder is system/, whose autostart folder exists.
class AutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = TempDesktop::folderForThisTest();
        fs::create_directories(m_dir / "system" / "autostart");
    }

    Autostart autostart() const { return Autostart((m_dir / "user").string(), {(m_dir / "system").string()}); }

    // Writes system/autostart/<id>.desktop as a minimal application entry, with `extra` appended
    // as further keys of its group.
    void systemEntry(const std::string &id, const std::string &extra) const
    {
        std::ofstream(m_dir / "system" / "autostart" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=X\nExec=x\n"
            << extra;
    }

    fs::path m_dir;
};

// The Exec line of an entry as a desktop would read it: the key file's unescaping, then the Exec quoting.
std::optional<std::vector<std::string>> execOf(const fs::path &entry)
{
    std::ifstream in(entry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("Exec=")) {
            std::string value;
            const std::string raw = line.substr(5);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // A backslash and the character after it become one: \s, \n and \t become a blank,
                // a newline and a tab, and any other escaped character stands for itself, so a
                // doubled backslash gives one. A backslash that ends the line is kept as it is.
                if (raw[i] == '\\' && i + 1 < raw.size()) {
                    const char next = raw[++i];
                    value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
                } else {
                    value += raw[i];
                }
            }
            // ExecLine::program then splits the unescaped value by the Exec quoting rules into the
            // program and its arguments.
            return ExecLine::program(value);
        }
    }
    return std::nullopt;
}

} // namespace

TEST_F(AutostartTest, EnablesAndDisablesTheUsersEntry)
{
    const Autostart a = autostart();
    EXPECT_FALSE(a.isEnabled("com.gantrix.Brantle"));

    const std::vector<std::string> command{"/opt/My Apps/100% brantle", "--flag=$HOME"};
    ASSERT_TRUE(a.enable("com.gantrix.Brantle", "Brantle", command));
    EXPECT_TRUE(a.isEnabled("com.gantrix.Brantle"));
    EXPECT_EQ(a.userEntry("com.gantrix.Brantle"),
        (m_dir / "user" / "autostart" / "com.gantrix.Brantle.desktop").string());
    // a path with blanks, "%" and "$" reaches the desktop as one untouched argument
    EXPECT_EQ(execOf(*a.userEntry("com.gantrix.Brantle")), command);

    // Disabling an entry that lives only in the user's folder deletes its file rather than hiding
    // it.
    ASSERT_TRUE(a.disable("com.gantrix.Brantle"));
    EXPECT_FALSE(a.isEnabled("com.gantrix.Brantle"));
    EXPECT_FALSE(fs::exists(*a.userEntry("com.gantrix.Brantle")));
    // disabling what is not there is no failure
    EXPECT_TRUE(a.disable("com.gantrix.Brantle"));
}

TEST_F(AutostartTest, ReadsWhetherAnEntryIsOn)
{
    struct Case {
        std::string id;
        std::string extra;
        bool expected;
    };
    // Hidden=true and X-GNOME-Autostart-enabled=false each turn an entry off. With neither key, or
    // with both set to their on values, it stays on. Each case reads through a fresh Autostart.
    const Case cases[] = {
        {"plain", "", true},
        {"hidden", "Hidden=true\n", false},
        {"switched-off", "X-GNOME-Autostart-enabled=false\n", false},
        {"switched-on", "X-GNOME-Autostart-enabled=true\nHidden=false\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        systemEntry(c.id, c.extra);
        EXPECT_EQ(autostart().isEnabled(c.id), c.expected);
    }
}

TEST_F(AutostartTest, HidesASystemEntryBehindTheUsers)
{
    const Autostart a = autostart();
    systemEntry("helper", "");
    ASSERT_TRUE(a.isEnabled("helper"));
    // Disabling an entry found only in a system folder hides it through the user's folder and
    // leaves the system file in place. Enabling it again turns it back on.
    ASSERT_TRUE(a.disable("helper"));
    EXPECT_FALSE(a.isEnabled("helper"));
    EXPECT_TRUE(fs::exists(m_dir / "system" / "autostart" / "helper.desktop"));
    ASSERT_TRUE(a.enable("helper", "Helper", {"/usr/bin/helper"}));
    EXPECT_TRUE(a.isEnabled("helper"));
}

TEST_F(AutostartTest, RefusesWhatIsNoApplicationId)
{
    const Autostart a = autostart();
    // Each of these is empty, is a path step, or holds a slash, so none names a single file in the
    // autostart folder.
    for (const std::string_view id : {"", ".", "..", "../../.bashrc", "a/b"}) {
        SCOPED_TRACE(id);
        const auto enabled = a.enable(id, "x", {"/bin/true"});
        ASSERT_FALSE(enabled);
        EXPECT_EQ(enabled.describe(), "not an application ID: " + std::string(id));
        EXPECT_FALSE(a.disable(id));
        EXPECT_FALSE(a.isEnabled(id));
        EXPECT_FALSE(a.userEntry(id));
    }
    // An empty command is refused too, and after all the refusals the user's folder was never
    // made.
    EXPECT_FALSE(a.enable("ok", "x", {}));
    EXPECT_FALSE(fs::exists(m_dir / "user"));
}

TEST_F(AutostartTest, LiveFoldersFollowTheSession)
{
    // folder names longer than a short string's buffer: the list is read from a string that must outlive its parsing
    const fs::path first = m_dir / "a-first-system-folder-with-a-long-name";
    const std::string before = std::getenv("XDG_CONFIG_DIRS") != nullptr ? std::getenv("XDG_CONFIG_DIRS") : "";
    // The list has an empty entry and a trailing colon. Its first folder has no autostart folder
    // in it, and the second is the fixture's system folder.
    setenv("XDG_CONFIG_DIRS", (first.string() + "::" + (m_dir / "system").string() + ":").c_str(), 1);
    systemEntry("x", "");
    const Autostart a = Autostart::live();
    // The variable is put back before any lookup, so the folders must already have been taken when
    // live() returned.
    setenv("XDG_CONFIG_DIRS", before.c_str(), 1);

    EXPECT_EQ(a.userEntry("x"), (TempDesktop::configHome() / "autostart" / "x.desktop").string());
    EXPECT_TRUE(a.isEnabled("x")) << "found in the second system folder";
    EXPECT_FALSE(a.isEnabled("y"));
}
