// Keyed text lookup in a bundle's language tables, the user's languages and placeholder filling.
#include "GantrixKit/Localizer.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Formatting.h"

namespace gantrix::Localizer
{

namespace
{

using Table = std::map<std::string, std::string, std::less<>>;

// What has been read from one bundle folder: its localizations and the tables loaded so far.
struct Loaded {
    // Names the bundle reported when its folder was first seen; they are not read again, so later
    // changes to the bundle's localizations go unnoticed.
    std::vector<std::string> localizations;
    // Keyed by localization name and filled lazily; a table that could not be read is kept empty,
    // so the file is not retried on every lookup.
    std::map<std::string, Table, std::less<>> tables;
};

// The one mutex guards both `override` and `bundles`, and it is not recursive: no code may take it
// while already holding it.
struct State {
    std::mutex mutex;
    // When present, it is returned as is in place of the environment's languages.
    std::optional<std::vector<std::string>> override;
    // Keyed by the folder path as a string, so two `Bundle` objects for the same folder share one
    // cache.
    std::map<std::string, Loaded, std::less<>> bundles;
};

State &state()
{
    // A function-local static is built on first use, and that construction is thread-safe.
    static State shared;
    return shared;
}

std::string envValue(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable and a set-but-empty one both give "", and callers cannot tell them apart.
    return value != nullptr ? std::string(value) : std::string();
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "de_DE.UTF-8@euro" -> "de-DE"; "C" and "POSIX" -> "en".
std::string languageOfLocale(std::string_view locale)
{
    // With neither "." nor "@", find_first_of gives npos and the whole name is kept; an empty
    // locale stays empty and comes back as "".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") {
        return "en";
    }
    std::string name(locale);
    for (char &c : name) {
        if (c == '_') {
            c = '-';
        }
    }
    return name;
}

// Case and "_" / "-" do not tell two language names apart.
std::string comparable(std::string_view name)
{
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
        // "pt_BR" becomes "pt-br", so it matches "pt-BR" or "PT_br".
        result.push_back(c == '_' ? '-' : lower(c));
    }
    return result;
}

std::string baseLanguage(std::string_view name)
{
    // "pt-br" gives "pt"; a name with no "-" is returned whole.
    return std::string(name.substr(0, name.find('-')));
}

Table readTable(const std::filesystem::path &file)
{
    Table table;
    std::error_code error;
    const std::string text = readFile(file, error);
    if (error) {
        return table;
    }
    // an unreadable or malformed table yields no texts: the English defaults still show
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    // A parse that failed yields a discarded value, which is no object; a top-level array or
    // string fails this test too.
    if (!json.is_object()) {
        return table;
    }
    for (const auto &[key, value] : json.items()) {
        // Values that are not strings (numbers, nested objects) are skipped without error.
        if (value.is_string()) {
            table.emplace(key, value.get<std::string>());
        }
    }
    return table;
}

Loaded &loaded(State &shared, const Bundle &bundle)
{
    const std::string folder = bundle.folder().string();
    auto it = shared.bundles.find(folder);
    if (it == shared.bundles.end()) {
        it = shared.bundles.emplace(folder, Loaded{bundle.localizations(), {}}).first;
    }
    return it->second;
}

const Table &table(Loaded &entry, const Bundle &bundle, const std::string &localization)
{
    auto it = entry.tables.find(localization);
    if (it == entry.tables.end()) {
        // For localization "de" this is "<folder>/de.lproj/Localizable.json".
        const std::filesystem::path file = bundle.folder() / (localization + ".lproj") / "Localizable.json";
        it = entry.tables.emplace(localization, readTable(file)).first;
    }
    // The reference stays valid after later insertions, because std::map never moves its nodes.
    return it->second;
}

std::optional<std::string> lookUp(const Table &table, std::string_view key)
{
    // The transparent comparator lets the string_view key be looked up without building a
    // std::string.
    const auto it = table.find(key);
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->second;
}

void appendArg(std::string &out, const FormatArg *arg)
{
    // A null argument is a missing value: the slot is left empty.
    if (arg == nullptr) {
        return;
    }
    if (const auto *text = std::get_if<std::string>(&arg->value)) {
        out += *text;
    } else {
        // The variant has only two alternatives, so anything that is not text is the long long.
        out += Formatting::wholeNumber(std::get<long long>(arg->value));
    }
}

// Length of a placeholder's conversion after "%" or "%n$" ("@", "lld", "d", ...), or 0 when it is none.
std::size_t conversionLength(std::string_view rest)
{
    if (!rest.empty() && rest[0] == '@') {
        return 1;
    }
    std::size_t length = 0;
    // Up to two modifiers from l, h and q may come before d, i or u: "lld" gives 3, while "llld"
    // stops at its third "l" and gives 0.
    while (length < rest.size() && length < 2 && (rest[length] == 'l' || rest[length] == 'h' || rest[length] == 'q')) {
        ++length;
    }
    if (length < rest.size() && (rest[length] == 'd' || rest[length] == 'i' || rest[length] == 'u')) {
        return length + 1;
    }
    return 0;
}

} // namespace

std::vector<std::string> preferredLanguages()
{
    {
        State &shared = state();
        const std::lock_guard lock(shared.mutex);
        // The check runs in its own scope, so the lock is released before the environment is read.
        if (shared.override) {
            return *shared.override;
        }
    }
    // The first non-empty variable among LC_ALL, LC_MESSAGES and LANG wins.
    std::string locale = envValue("LC_ALL");
    if (locale.empty()) {
        locale = envValue("LC_MESSAGES");
    }
    if (locale.empty()) {
        locale = envValue("LANG");
    }
    std::vector<std::string> languages;
    const std::string localeLanguage = languageOfLocale(locale);
    // like gettext, LANGUAGE counts only when a real locale is set
    if (!locale.empty() && localeLanguage != "en") {
        std::istringstream list(envValue("LANGUAGE"));
        // With LANG=de_DE.UTF-8 and LANGUAGE="pt_BR:fr", the result is ["pt-BR", "fr", "de-DE"].
        for (std::string item; std::getline(list, item, ':');) {
            if (!item.empty()) {
                languages.push_back(languageOfLocale(item));
            }
        }
    }
    if (!localeLanguage.empty()) {
        // The locale's own language comes last, after the LANGUAGE entries, even when it repeats
        // one of them.
        languages.push_back(localeLanguage);
    }
    if (languages.empty()) {
        languages.emplace_back("en");
    }
    return languages;
}

void setPreferredLanguages(std::optional<std::vector<std::string>> languages)
{
    State &shared = state();
    const std::lock_guard lock(shared.mutex);
    // Passing nullopt clears the override, so later calls read the environment again.
    shared.override = std::move(languages);
}

std::optional<std::string> chooseLocalization(const std::vector<std::string> &available,
    const std::vector<std::string> &preferred)
{
    // Each preferred language is tried in three steps (exact name, bare base, then any variant of
    // that base), and only then is the next preference tried; the name is returned as `available`
    // spells it.
    for (const std::string &wanted : preferred) {
        const std::string exact = comparable(wanted);
        const std::string base = baseLanguage(exact);
        const std::string *sameBase = nullptr;
        const std::string *variant = nullptr;
        for (const std::string &name : available) {
            const std::string candidate = comparable(name);
            if (candidate == exact) {
                return name;
            }
            if (sameBase == nullptr && candidate == base) {
                sameBase = &name;
            }
            // For "pt-PT" with available ["pt-BR", "pt"], "pt" is chosen as the bare base; with
            // only ["pt-BR"], the variant "pt-BR" is chosen.
            if (variant == nullptr && baseLanguage(candidate) == base) {
                variant = &name;
            }
        }
        if (sameBase != nullptr) {
            return *sameBase;
        }
        if (variant != nullptr) {
            return *variant;
        }
    }
    return std::nullopt;
}

std::string text(const Bundle &bundle, std::string_view key, std::string_view englishDefault)
{
    // This is called before the lock is taken, because `preferredLanguages` locks the same mutex.
    const std::vector<std::string> preferred = preferredLanguages();
    State &shared = state();
    const std::lock_guard lock(shared.mutex);
    Loaded &entry = loaded(shared, bundle);
    const std::optional<std::string> chosen = chooseLocalization(entry.localizations, preferred);
    if (chosen) {
        if (auto found = lookUp(table(entry, bundle, *chosen), key)) {
            return std::move(*found);
        }
    }
    // the bundle's English table words a text for this platform where the built-in default does not fit
    const std::optional<std::string> english = chooseLocalization(entry.localizations, {"en"});
    // When the chosen table is already the English one, it is not searched a second time.
    if (english && english != chosen) {
        if (auto found = lookUp(table(entry, bundle, *english), key)) {
            return std::move(*found);
        }
    }
    return std::string(englishDefault);
}

std::string fill(std::string_view format, const std::vector<FormatArg> &args)
{
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        out.append(format.substr(i, percent == std::string_view::npos ? std::string_view::npos : percent - i));
        if (percent == std::string_view::npos) {
            break;
        }
        const std::string_view rest = format.substr(percent + 1);
        // "%%" writes one "%" and skips both characters.
        if (!rest.empty() && rest[0] == '%') {
            out.push_back('%');
            i = percent + 2;
            continue;
        }
        // positional form "%2$@"
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            ++digits;
        }
        // A positional slot needs one to three digits followed by "$"; "%1234$@" is not one, so
        // its "%" and digits are copied as text.
        const bool positional = digits > 0 && digits < 4 && digits < rest.size() && rest[digits] == '$';
        const std::size_t skip = positional ? digits + 1 : 0;
        const std::size_t length = conversionLength(rest.substr(skip));
        // A leading zero ("%0$@" or "%01$@") is refused, which also keeps the index below from
        // wrapping under zero.
        if (length == 0 || (positional && rest[0] == '0')) {
            // not a placeholder: keep the "%" as written
            out.push_back('%');
            i = percent + 1;
            continue;
        }
        // Positional slots do not advance `next`: in "%2$@ %@", the "%@" takes the first value.
        std::size_t index = next;
        if (positional) {
            index = static_cast<std::size_t>(std::stoul(std::string(rest.substr(0, digits)))) - 1;
        } else {
            ++next;
        }
        appendArg(out, index < args.size() ? &args[index] : nullptr);
        // For "%2$lld", `skip` is 2 and `length` is 3, so scanning resumes six characters after
        // the "%".
        i = percent + 1 + skip + length;
    }
    return out;
}

std::string fill(std::string_view format, std::initializer_list<FormatArg> args)
{
    return fill(format, std::vector<FormatArg>(args));
}

std::string format(const Bundle &bundle,
    std::string_view key,
    std::string_view englishDefault,
    std::initializer_list<FormatArg> args)
{
    // The text is looked up first, so the placeholders of the translated text decide which values
    // go where.
    return fill(text(bundle, key, englishDefault), args);
}

} // namespace gantrix::Localizer
