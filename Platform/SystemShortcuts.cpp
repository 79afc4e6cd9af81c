// The keys the desktop itself has taken, read from GNOME's keybindings and KDE's shortcuts file.
#include "Platform/SystemShortcuts.h"

#include <array>
#include <map>
#include <memory>
#include <sstream>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>

#include "GantrixKit/FileIO.h"
#include "GantrixKit/StoreFolders.h"
#include "Platform/KeyAdapter.h"
#include "Platform/PlatformError.h"

namespace platform::SystemShortcuts
{

namespace
{

// where GNOME keeps the keys of the window manager, the media keys and the shell
constexpr std::array<const char *, 3> gnomeSchemas{
    "org.gnome.desktop.wm.keybindings",
    "org.gnome.settings-daemon.plugins.media-keys",
    "org.gnome.shell.keybindings",
};

// Strips spaces, tabs and carriage returns from both ends; an empty or all-blank input gives an
// empty view. For "  <Super>l\r", first is 2 and the last non-blank is at 9, so the length is 9 -
// 2 + 1 = 8, giving "<Super>l".
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Qt's name of a key as GTK (X keysym names) writes it; the names both spell alike pass unchanged.
QString qtKeyName(std::string_view keysym)
{
    // Keys are views of string literals, so the static map stays valid for the whole run; only
    // names that differ between X keysyms and Qt's portable text need an entry.
    static const std::map<std::string_view, const char *> names{
        {"Page_Up", "PgUp"},
        {"Page_Down", "PgDown"},
        {"Escape", "Esc"},
        {"Delete", "Del"},
        {"BackSpace", "Backspace"},
        {"space", "Space"},
        {"comma", ","},
        {"period", "."},
        {"minus", "-"},
        {"equal", "="},
        {"plus", "+"},
        {"slash", "/"},
        {"backslash", "\\"},
        {"semicolon", ";"},
        {"apostrophe", "'"},
        {"grave", "`"},
        {"Above_Tab", "`"},
        {"bracketleft", "["},
        {"bracketright", "]"},
    };
    const auto found = names.find(keysym);
    if (found != names.end()) {
        return QString::fromLatin1(found->second);
    }
    QString name = QString::fromUtf8(keysym.data(), static_cast<qsizetype>(keysym.size()));
    // A one-character name is upper-cased, so GTK's "l" becomes "L"; longer names such as "Return"
    // or "F5" pass as written.
    return name.size() == 1 ? name.toUpper() : name;
}

// One key of Qt's portable text ("Meta+L") as a stored shortcut; none when it is not one key with a stored code.
std::optional<gantrix::Shortcut> fromQtText(const QString &text)
{
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // A text that parses into several chords ("Ctrl+A, B") or into no known key gives no shortcut.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
        return std::nullopt;
    }
    const QKeyCombination combination = sequence[0];
    // A key that has no stored code gives no shortcut, so it can never be compared against the
    // program's own shortcuts.
    const std::optional<std::uint16_t> code = KeyAdapter::fromQtKey(combination.key(), false);
    if (!code) {
        return std::nullopt;
    }
    return gantrix::Shortcut{*code, KeyAdapter::shortcutModifiers(combination.keyboardModifiers())};
}

// Lets a unique_ptr drop its GSettings reference however readSchema returns.
struct UnrefSettings {
    void operator()(GSettings *settings) const { g_object_unref(settings); }
};

// The accelerators of every text or text-list key of one schema.
void readSchema(GSettingsSchema *schema, GSettingsBackend *backend, std::unordered_set<gantrix::Shortcut> &into)
{
    // A null backend makes GIO use its default one, which holds the user's settings; the memory
    // backend starts empty, so only the schema's defaults are read.
    const std::unique_ptr<GSettings, UnrefSettings> settings(g_settings_new_full(schema, backend, nullptr));
    gchar **keys = g_settings_schema_list_keys(schema);
    // Keys of other types, such as booleans or numbers, match neither branch below and are passed
    // over.
    for (gchar **key = keys; key != nullptr && *key != nullptr; ++key) {
        GVariant *value = g_settings_get_value(settings.get(), *key);
        const auto take = [&into](const char *accelerator) {
            if (const auto shortcut = fromGtkAccelerator(accelerator)) {
                into.insert(*shortcut);
            }
        };
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            take(g_variant_get_string(value, nullptr));
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
            // g_variant_get_strv allocates only the array, while its strings stay inside the
            // variant, so the array is released with g_free before the variant is unreferenced.
            const gchar **strings = g_variant_get_strv(value, nullptr);
            for (const gchar **s = strings; s != nullptr && *s != nullptr; ++s) {
                take(*s);
            }
            g_free(static_cast<gpointer>(strings));
        }
        g_variant_unref(value);
    }
    g_strfreev(keys);
}

void readGnome(const Sources &sources, Found &found)
{
    // A folder source is created with its own reference and the default source is borrowed and
    // then referenced, so the single unref at the end balances either case.
    GSettingsSchemaSource *source = nullptr;
    if (sources.gnomeSchemas) {
        source = g_settings_schema_source_new_from_directory(sources.gnomeSchemas->c_str(), nullptr, FALSE, nullptr);
    } else if (GSettingsSchemaSource *installed = g_settings_schema_source_get_default()) {
        source = g_settings_schema_source_ref(installed);
    }
    if (source == nullptr) {
        return;
    }
    GSettingsBackend *backend = sources.gnomeDefaultsOnly ? g_memory_settings_backend_new() : nullptr;
    for (const char *id : gnomeSchemas) {
        // a desktop without the schema has none of its keys
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, id, TRUE);
        if (schema == nullptr) {
            continue;
        }
        readSchema(schema, backend, found.shortcuts);
        // Only the schemas that were found are listed, which is what all() then reports to the
        // log.
        found.read.emplace_back(id);
        g_settings_schema_unref(schema);
    }
    if (backend != nullptr) {
        g_object_unref(backend);
    }
    g_settings_schema_source_unref(source);
}

} // namespace

std::optional<gantrix::Shortcut> fromGtkAccelerator(std::string_view accelerator)
{
    // Modifier names are matched after lower-casing, so "<Control>" and "<control>" agree. For
    // "<Primary><Alt>t" the loop yields "Ctrl+" and then "Alt+", leaving "t", so "Ctrl+Alt+T" is
    // parsed.
    static const std::map<std::string_view, const char *> modifiers{
        {"super", "Meta+"},
        {"primary", "Ctrl+"},
        {"control", "Ctrl+"},
        {"ctrl", "Ctrl+"},
        {"ctl", "Ctrl+"},
        {"alt", "Alt+"},
        {"mod1", "Alt+"},
        {"shift", "Shift+"},
        {"shft", "Shift+"},
    };
    QString text;
    std::string_view rest = trimmed(accelerator);
    while (!rest.empty() && rest.front() == '<') {
        const auto end = rest.find('>');
        // A '<' with no closing '>' makes the whole accelerator unreadable.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string name(rest.substr(1, end - 1));
        for (char &c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const auto found = modifiers.find(name);
        if (found == modifiers.end()) {
            // Hyper, Meta and the like: no key of ours can clash with them
            return std::nullopt;
        }
        text += QLatin1String(found->second);
        rest.remove_prefix(end + 1);
    }
    // "disabled" and "" are no shortcut
    if (rest.empty() || rest == "disabled") {
        return std::nullopt;
    }
    return fromQtText(text + qtKeyName(rest));
}

std::optional<gantrix::Shortcut> fromKdeKey(std::string_view key)
{
    // Only the exact lower-case word "none" counts as no key; any other text is left to Qt's
    // parser.
    const std::string_view text = trimmed(key);
    if (text.empty() || text == "none") {
        return std::nullopt;
    }
    return fromQtText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::unordered_set<gantrix::Shortcut> fromKdeFile(std::string_view text)
{
    std::unordered_set<gantrix::Shortcut> found;
    // The view is copied into a std::string so that a stream can split it into lines.
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view entry = trimmed(line);
        const auto equals = entry.find('=');
        // Group headers, comment lines, lines without '=' and each group's friendly-name entry
        // carry no keys.
        if (entry.empty() || entry.front() == '[' || entry.front() == '#' || equals == std::string_view::npos
            || entry.substr(0, equals) == "_k_friendly_name") {
            continue;
        }
        // "active,default,friendly name": the active keys are the first field, split by tabs ("\t" written out
        // or a real one); a comma of a key itself is written "\,"
        const std::string_view value = entry.substr(equals + 1);
        // For "Log Out=Ctrl+Alt+Del,Ctrl+Alt+Del,Log Out" this loop stops at the first bare comma,
        // so active holds "Ctrl+Alt+Del". A value "Meta+L\tScreensaver,…" yields the two keys
        // Meta+L and Screensaver.
        std::string active;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ',') {
                active += ',';
                ++i;
            } else if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 't') {
                active += '\t';
                ++i;
            } else if (value[i] == ',') {
                break;
            } else {
                active += value[i];
            }
        }
        std::istringstream keys(active);
        std::string key;
        // Each tab-separated key is parsed on its own; the set merges duplicates that appear
        // across actions.
        while (std::getline(keys, key, '\t')) {
            if (const auto shortcut = fromKdeKey(key)) {
                found.insert(*shortcut);
            }
        }
    }
    return found;
}

Sources liveSources()
{
    // The installed schemas are read together with the user's settings, and the KDE file is looked
    // for under the application-support folder.
    return Sources{std::nullopt, false, gantrix::StoreFolders::applicationSupport() / "kglobalshortcutsrc"};
}

Found read(const Sources &sources)
{
    Found found;
    readGnome(sources, found);
    std::error_code unreadable;
    // An unreadable or missing KDE file leaves the result with the GNOME keys only, and its path
    // is not listed as read.
    const std::string text = gantrix::readFile(sources.kdeFile, unreadable);
    if (!unreadable) {
        found.shortcuts.merge(fromKdeFile(text));
        found.read.push_back(sources.kdeFile.string());
    }
    return found;
}

std::unordered_set<gantrix::Shortcut> all()
{
    Found found = read(liveSources());
    // Each call reads the sources again, but only the first call in the process logs them, joining
    // the names with ", " or writing "nothing" when no source was read.
    static bool told = false;
    if (!told) {
        told = true;
        std::string names;
        for (const std::string &source : found.read) {
            names += (names.empty() ? "" : ", ") + source;
        }
        platformLog().info("desktop shortcuts read from: {}", names.empty() ? std::string("nothing") : names);
    }
    return std::move(found.shortcuts);
}

} // namespace platform::SystemShortcuts
