// Tests of SystemShortcuts: GTK accelerators, KDE's shortcuts file and installed GNOME schemas.
#include "Platform/SystemShortcuts.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "testsupport/Files.h"
#include "testsupport/TemporaryHome.h"

using namespace platform::SystemShortcuts;
using gantrix::Shortcut;
using M = Shortcut::Modifiers;
namespace fs = std::filesystem;

namespace
{

// stored key codes
constexpr std::uint16_t keyT = 17;
constexpr std::uint16_t keyL = 37;
constexpr std::uint16_t keyQ = 12;
constexpr std::uint16_t keySpace = 49;
constexpr std::uint16_t keyF4 = 118;
constexpr std::uint16_t keyEscape = 53;
constexpr std::uint16_t keyPageUp = 116;
// keyGrave is the code the GTK name Above_Tab is expected to map to in the table below.
constexpr std::uint16_t keyGrave = 50;

} // namespace

// Each case sends one text to the GTK or the KDE parser. The expected modifiers map Super and Meta
// to control, Primary, Control and Ctrl to command, and Alt to option. Some texts yield nothing: a
// bare modifier, an unknown modifier such as Hyper, a media key, KDE's bare Print, an empty text,
// and disabled or none.
TEST(SystemShortcuts, ReadsGtkAcceleratorsAndKdeKeys)
{
    // gtk picks fromGtkAccelerator when true and fromKdeKey when false; expected is nullopt for
    // text that gives no usable shortcut.
    struct Case {
        std::string_view text;
        bool gtk;
        std::optional<Shortcut> expected;
    };
    const Case cases[] = {
        {"<Super>l", true, Shortcut{keyL, M::control}},
        {"<Primary><Alt>t", true, Shortcut{keyT, M::command | M::option}},
        {"<Control><Shift>Escape", true, Shortcut{keyEscape, M::command | M::shift}},
        {"<Alt>F4", true, Shortcut{keyF4, M::option}},
        {"<Super>space", true, Shortcut{keySpace, M::control}},
        {"<Super>Page_Up", true, Shortcut{keyPageUp, M::control}},
        {"<Super>Above_Tab", true, Shortcut{keyGrave, M::control}},
        {"disabled", true, std::nullopt},
        {"", true, std::nullopt},
        {"<Super>", true, std::nullopt},
        {"<Hyper>q", true, std::nullopt},
        {"XF86AudioMute", true, std::nullopt},
        {"Meta+L", false, Shortcut{keyL, M::control}},
        {"Ctrl+Alt+T", false, Shortcut{keyT, M::command | M::option}},
        {"Alt+F4", false, Shortcut{keyF4, M::option}},
        {"none", false, std::nullopt},
        {"Print", false, std::nullopt},
    };
    for (const Case &c : cases) {
        // The case's text goes into any failure message, so a failing row can be told apart from
        // the others in the table.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.gtk ? fromGtkAccelerator(c.text) : fromKdeKey(c.text), c.expected);
    }
}

// Each action line of the KDE file holds an active field, a default field and a friendly name,
// separated by commas. Only the active field counts, and it can hold several keys separated by an
// escaped tab.
TEST(SystemShortcuts, ReadsTheActiveKeysOfKdesFile)
{
    testsupport::TemporaryHome home;
    const fs::path file = home.configHome() / "kglobalshortcutsrc";
    // The version group, the section headers and the _k_friendly_name lines carry no shortcut.
    // Kill Window has a default but an active none, so it must add nothing.
    testsupport::writeText(file,
        "[$Version]\nupdate_info=kglobalaccel.upd:kde4.5\n\n"
        "[kwin]\n_k_friendly_name=KWin\n"
        "Window Close=Alt+F4,Alt+F4,Close Window\n"
        "Overview=Meta+W\\tMeta+Tab,Meta+W,Toggle Overview\n"
        "Kill Window=none,Meta+Ctrl+Esc,Kill Window\n"
        "[org.kde.konsole.desktop]\n_launch=Ctrl+Alt+T,Ctrl+Alt+T,Konsole\n");
    // The schema folder does not exist and the flag is false, so only the KDE file can contribute.
    const Found found = read(Sources{home.root() / "no-schemas", false, file});
    // The two control entries come from the two active keys of the Overview line. Konsole's
    // _launch line shows that sections other than kwin are read too.
    EXPECT_EQ(found.shortcuts,
        (std::unordered_set<Shortcut>{Shortcut{keyF4, M::option},
            Shortcut{13, M::control},
            Shortcut{48, M::control},
            Shortcut{keyT, M::command | M::option}}))
        << "a shortcut set to none is not taken, whatever its default";
    // read lists each source it actually read; for the KDE file that is its path.
    EXPECT_EQ(found.read, std::vector<std::string>{file.string()});

    // without the file nothing is read, and nothing fails
    const Found none = read(Sources{home.root() / "no-schemas", false, home.root() / "missing"});
    EXPECT_TRUE(none.shortcuts.empty());
    EXPECT_TRUE(none.read.empty());
}

TEST(SystemShortcuts, ReadsGnomeKeybindingSchemasThatAreInstalled)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
    // Without the compiler no schema can be built, so the test fails at once instead of reading an
    // empty folder.
    ASSERT_FALSE(compiler.isEmpty()) << "glib-compile-schemas (libglib2.0-bin) is needed to build a test schema";
    testsupport::TemporaryHome home;
    const fs::path schemas = home.root() / "schemas";
    // the window manager's keys (lists) and the media keys (one text each); the shell's schema is not installed
    testsupport::writeText(schemas / "org.gnome.desktop.wm.keybindings.gschema.xml",
        R"(<schemalist><schema id="org.gnome.desktop.wm.keybindings" path="/org/gnome/desktop/wm/keybindings/">
<key name="close" type="as"><default>['&lt;Alt&gt;F4']</default></key>
<key name="switch-applications" type="as"><default>['&lt;Super&gt;Tab', '&lt;Alt&gt;Tab']</default></key>
<key name="minimize" type="as"><default>[]</default></key>
<key name="wrap" type="b"><default>true</default></key>
</schema></schemalist>)");
    testsupport::writeText(schemas / "org.gnome.settings-daemon.plugins.media-keys.gschema.xml",
        R"(<schemalist><schema id="org.gnome.settings-daemon.plugins.media-keys"
path="/org/gnome/settings-daemon/plugins/media-keys/">
<key name="screensaver" type="s"><default>'&lt;Super&gt;l'</default></key>
<key name="logout" type="s"><default>'&lt;Control&gt;&lt;Alt&gt;Delete'</default></key>
<key name="terminal" type="s"><default>'disabled'</default></key>
<key name="mute" type="s"><default>'XF86AudioMute'</default></key>
</schema></schemalist>)");
    // Compiling writes the compiled schema file into the same folder; a nonzero exit stops the
    // test before anything is read.
    ASSERT_EQ(QProcess::execute(compiler, {QString::fromStdString(schemas.string())}), 0);

    // The flag is true and the KDE path is absent, so every shortcut here must come from the
    // compiled schemas.
    const Found found = read(Sources{schemas, true, home.root() / "missing"});
    // Expected: Alt+F4 from close, both entries of the switch-applications list, Super+l from
    // screensaver, and Control+Alt+Delete from logout. The empty minimize list, the boolean wrap
    // key, disabled and the XF86 media key add nothing.
    EXPECT_EQ(found.shortcuts,
        (std::unordered_set<Shortcut>{Shortcut{keyF4, M::option},
            Shortcut{48, M::control},
            Shortcut{48, M::option},
            Shortcut{keyL, M::control},
            Shortcut{117, M::command | M::option}}));
    // For schemas, read lists the ids of the schemas found, in this order, not file paths.
    EXPECT_EQ(found.read,
        (std::vector<std::string>{"org.gnome.desktop.wm.keybindings", "org.gnome.settings-daemon.plugins.media-keys"}));
    EXPECT_FALSE(found.shortcuts.contains(Shortcut{keyQ, M::command}));
}
