// The rule editor's logic apart from its widgets: rule to texts and back, save checks and offered targets.
#include "Brantle/settings/RuleEditing.h"

#include <algorithm>
#include <utility>

#include "BrantleCore/HostPattern.h"
#include "BrantleCore/KnownBrowser.h"
#include "BrantleCore/Router.h"
#include "GantrixKit/Text.h"

namespace brantle::RuleEditing
{

namespace
{

using gantrix::Text::TrimSet;

// Joins with ", " between items only, so an empty list gives an empty field and {"a", "b"} gives
// "a, b".
std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items) {
        if (!text.empty()) {
            text += ", ";
        }
        text += item;
    }
    return text;
}

// the non-empty pieces between commas
std::vector<std::string> commaPieces(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // After a trailing comma, start equals text.size(); no comma is found, end equals start,
    // nothing is added and the loop breaks. For example, "a,,b," gives {"a", "b"}. Pieces are not
    // trimmed, so " " survives as a piece.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return pieces;
}

// the non-empty pieces between commas and line feeds; a line feed after a carriage return is one character with
// it and does not split
std::vector<std::string> hostPieces(std::string_view text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // For example, "a\nb,c" gives {"a", "b", "c"}, while "a\r\nb" stays the single piece
        // "a\r\nb".
        const bool splits = c == ',' || (c == '\n' && (i == 0 || text[i - 1] != '\r'));
        if (splits) {
            if (!piece.empty()) {
                pieces.push_back(std::move(piece));
            }
            // Needed after the move: a moved-from string is valid but its contents are
            // unspecified.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Strips only spaces and dots at both ends; inner dots and tabs stay. For example, " .tar.gz. "
// gives "tar.gz", and ".pdf" is stored as "pdf".
std::string trimBlanksAndStops(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '.')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '.')) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

// Ignores privateWindow and background, so targets that differ only in those switches count as one
// option.
bool sameAppAndProfile(const Target &a, const Target &b)
{
    return a.app == b.app && a.profile == b.profile;
}

} // namespace

Fields fill(const Rule &rule)
{
    Fields fields;
    std::vector<std::string> hosts;
    for (const HostPattern &pattern : rule.hosts) {
        hosts.push_back(pattern.subdomains ? "*." + pattern.host : pattern.host);
    }
    fields.hosts = joined(hosts);
    fields.paths = joined(rule.paths);
    fields.types = joined(rule.fileTypes);
    // Without a rewrite, find and replace stay empty; makeRule reads an empty Find as no rewrite,
    // so the round trip keeps it absent.
    if (rule.rewrite) {
        fields.find = rule.rewrite->find;
        fields.replace = rule.rewrite->replace;
    }
    if (std::holds_alternative<Destination::Open>(rule.destination.value)) {
        fields.destKind = DestKind::open;
    } else if (std::holds_alternative<Destination::Script>(rule.destination.value)) {
        fields.destKind = DestKind::script;
    } else {
        fields.destKind = DestKind::picker;
    }
    return fields;
}

Target defaultTarget(const std::vector<Browsers::Choice> &targets, std::string_view fallbackApp)
{
    return Target{targets.empty() ? std::string(fallbackApp) : targets.front().target.app, std::nullopt, false, false};
}

Rule makeRule(const Rule &rule,
    const Fields &fields,
    const std::vector<Browsers::Choice> &targets,
    std::string_view fallbackApp)
{
    // Starts from a copy, so every member of the rule not rebuilt below carries over unchanged.
    Rule built = rule;
    const bool web = rule.kind == LinkKind::web();
    // All three lists are cleared first, so a kind that is neither web nor file always ends with
    // them empty, whatever the texts hold.
    built.hosts.clear();
    built.paths.clear();
    built.fileTypes.clear();
    if (web) {
        for (const std::string &piece : hostPieces(fields.hosts)) {
            // a refused entry is left out; the preview shows what was kept
            if (auto pattern = HostPattern::parse(piece)) {
                built.hosts.push_back(std::move(*pattern));
            }
        }
        for (const std::string &piece : commaPieces(fields.paths)) {
            std::string path = gantrix::Text::trimmed(piece, TrimSet::whitespaces);
            if (path.empty()) {
                continue;
            }
            // A path typed without a leading slash gets one: "docs" becomes "/docs", while "/docs"
            // is kept as typed.
            if (path.front() != '/') {
                path.insert(path.begin(), '/');
            }
            built.paths.push_back(std::move(path));
        }
    }
    if (rule.kind == LinkKind::file()) {
        for (const std::string &piece : commaPieces(fields.types)) {
            std::string type = trimBlanksAndStops(piece);
            if (!type.empty()) {
                built.fileTypes.push_back(std::move(type));
            }
        }
    }
    built.rewrite = fields.find.empty() ? std::nullopt : std::optional(Rewrite{fields.find, fields.replace});
    switch (fields.destKind) {
    case DestKind::script:
        // An existing script keeps its path. A new Script{} starts with an empty path, which
        // canSave refuses until a path starting with '/' is set.
        if (!std::holds_alternative<Destination::Script>(rule.destination.value)) {
            built.destination = Destination{Destination::Script{}};
        }
        break;
    case DestKind::picker:
        // Picker carries no data, so it is simply replaced each time.
        built.destination = Destination{Destination::Picker{}};
        break;
    case DestKind::open:
        // An existing Open keeps its chosen target; only a switch to open takes defaultTarget, the
        // first offered choice's app.
        if (!std::holds_alternative<Destination::Open>(rule.destination.value)) {
            built.destination = Destination{Destination::Open{defaultTarget(targets, fallbackApp)}};
        }
        break;
    }
    return built;
}

bool canSave(const Rule &rule)
{
    // a script runs by its full path; whether the file is there is checked when it runs, not here
    if (const auto *script = std::get_if<Destination::Script>(&rule.destination.value);
        script && !script->path.starts_with('/')) {
        return false;
    }
    if (const auto target = rule.destination.target(); target && target->app.empty()) {
        return false;
    }
    // Checked last, so a relative script path or an empty app refuses the rule before the pattern
    // is looked at.
    if (rule.rewrite) {
        return rule.rewrite->isValid();
    }
    return true;
}

bool badPattern(const Fields &fields)
{
    // Mirrors makeRule: an empty Find means no rewrite and is never bad, and Replace alone is
    // never judged.
    return !fields.find.empty() && !Rewrite{fields.find, fields.replace}.isValid();
}

std::string probeExtension(std::string_view types)
{
    const std::vector<std::string> pieces = commaPieces(types);
    if (pieces.empty()) {
        return "txt";
    }
    // Only the first piece is trimmed, so "pdf, txt" gives "pdf"; a first piece of blanks gives an
    // empty extension.
    return gantrix::Text::trimmed(pieces.front(), TrimSet::whitespaces);
}

gantrix::Url probeLink(const LinkKind &kind, std::string_view types)
{
    if (kind == LinkKind::file()) {
        // When the typed type does not make a parseable link, the fixed txt link is used instead.
        if (auto file = gantrix::Url::parseEncoding("file:///tmp/x." + probeExtension(types))) {
            return *file;
        }
        return *gantrix::Url::parse("file:///tmp/x.txt");
    }
    if (auto link = kind.probeLink()) {
        return *link;
    }
    // Used for a kind that offers no probe link of its own.
    return *gantrix::Url::parse("x:x");
}

Target reduced(const Target &target)
{
    return Target{target.app, target.profile, false, false};
}

std::vector<Target> targetOptions(const Target &current, const std::vector<Browsers::Choice> &targets)
{
    std::vector<Target> options;
    for (const Browsers::Choice &choice : targets) {
        options.push_back(reduced(choice.target));
    }
    const Target mine = reduced(current);
    // a target no longer offered stays visible and chosen
    const bool offered = std::any_of(options.begin(), options.end(), [&](const Target &option) {
        return sameAppAndProfile(option, mine);
    });
    if (!offered) {
        // Appended after all offered targets, so their order is unchanged.
        options.push_back(mine);
    }
    return options;
}

std::string optionLabel(const Target &option, const std::vector<Browsers::Choice> &targets, const Words::Names &names)
{
    for (const Browsers::Choice &choice : targets) {
        if (sameAppAndProfile(choice.target, option)) {
            return choice.target.profile ? Words::profileOf(choice.title, choice.appName) : choice.title;
        }
    }
    // Reached for an option matching no offered choice, such as the current target that
    // targetOptions appended; only the app's name is known then.
    return names.app(option.app);
}

Target chooseOption(const Target &current, const Target &option)
{
    // The switches come from current, so picking another browser keeps the private-window and
    // background settings.
    return Target{option.app, option.profile, current.privateWindow, current.background};
}

bool safariNoteApplies(const Target &target)
{
    return Browsers::family(target.app) == BrowserFamily::safari && (target.profile || target.privateWindow);
}

std::vector<Source> addSource(std::vector<Source> sources, const Source &source)
{
    // Linear search by Source equality; order is kept, and adding an equal source twice leaves one
    // copy.
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
        sources.push_back(source);
    }
    return sources;
}

std::vector<Source> removeSource(std::vector<Source> sources, const Source &source)
{
    std::erase(sources, source);
    return sources;
}

Keys toggleKey(Keys keys, Keys key, bool held)
{
    // With held true the key's bits are cleared: keys 0b011 with key 0b001 gives 0b010. With held
    // false they are ORed in, so a key already set stays set.
    return held ? Keys(keys.rawValue & ~key.rawValue) : Keys(keys.rawValue | key.rawValue);
}

bool reportedHere(const Source &source)
{
    return !std::holds_alternative<Source::Handoff>(source.value);
}

bool reportedHere(Keys key)
{
    // A combination that includes Fn counts as unreported, whatever its other keys are.
    return key.intersection(Keys::fn).isEmpty();
}

std::vector<Source> offeredRoutes()
{
    std::vector<Source> routes;
    // Keeps the order of Source::routes().
    for (const Source &route : Source::routes()) {
        if (reportedHere(route)) {
            routes.push_back(route);
        }
    }
    return routes;
}

std::vector<Keys> offeredKeys(const std::vector<Keys> &order, Keys held)
{
    std::vector<Keys> offered;
    for (const Keys key : order) {
        // A stored rule holding Fn still sees Fn offered so it can be cleared; with nothing held,
        // Fn is dropped.
        if (reportedHere(key) || held.contains(key)) {
            offered.push_back(key);
        }
    }
    return offered;
}

std::vector<RunningApp> offeredRunning(std::vector<RunningApp> apps, std::string_view selfID)
{
    std::erase_if(apps, [selfID](const RunningApp &app) {
        // Drops helper processes, apps without an id, and this application as Router::isSelf
        // judges against selfID.
        return !app.regular || !app.id || Router::isSelf(*app.id, selfID);
    });
    // code point order of the normalised names: every capital before every small letter, as plain text sorts
    std::vector<std::pair<std::string, RunningApp>> keyed;
    for (RunningApp &app : apps) {
        // Each name is normalised once into the sort key rather than on every comparison; a
        // missing name becomes "", which sorts first.
        keyed.emplace_back(gantrix::Text::nfc(app.name.value_or("")), std::move(app));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        // Byte comparison of UTF-8 text follows code point order, so "Zed" sorts before "apple";
        // stable_sort keeps the given order among equal names.
        return a.first < b.first;
    });
    std::vector<RunningApp> offered;
    for (auto &[name, app] : keyed) {
        offered.push_back(std::move(app));
    }
    return offered;
}

} // namespace brantle::RuleEditing
