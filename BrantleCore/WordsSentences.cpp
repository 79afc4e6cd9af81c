// Sentences that explain a decision, name a destination and describe a rule, built from keyed fragments.
#include "BrantleCore/WordsSentences.h"

#include <array>
#include <variant>

#include "BrantleCore/Decision.h"
#include "BrantleCore/Destination.h"
#include "BrantleCore/HostPattern.h"
#include "BrantleCore/Keys.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/Source.h"
#include "BrantleCore/Target.h"
#include "GantrixKit/KeyNames.h"
#include "GantrixKit/Text.h"

namespace brantle::Words
{

// The definitions included here supply the `entry::` fragments and the `kEntries` list that the
// functions below use. The header's declaring include is given the same table path, so the
// declarations and the definitions both come from one table.
#define WORDS_TABLE "BrantleCore/WordsSentences.def"
#include "BrantleCore/WordsDefine.inc"

namespace
{

// the held keys' symbols in the order of `Keys::symbols`, with the names the order text uses
constexpr std::array kKeySymbols{
    &entry::keySymbolFn,
    &entry::keySymbolControl,
    &entry::keySymbolOption,
    &entry::keySymbolShift,
    &entry::keySymbolCommand,
};
// This array must stay index for index with `kKeySymbols` and with `Keys::symbols`, because
// `heldKeys` reads all three with the same `i`. Reordering one of them pairs a symbol with the
// wrong name. `Keys::symbols` must not be longer than five.
constexpr std::array<std::string_view, 5> kKeySymbolNames{"fn", "control", "option", "shift", "command"};

// The file name of a script path: its last component, trailing slashes ignored.
std::string lastPathComponent(std::string_view path)
{
    // Trailing slashes are stripped, but at least one character is always kept. For example,
    // "a/b//" becomes "a/b", while "/" and "///" both end up as "/".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    // The root is returned as it is. Without this check, `rfind` would find the slash at index 0
    // and `substr(1)` would give "".
    if (path == "/") {
        return std::string(path);
    }
    const std::size_t slash = path.rfind('/');
    // A path with no slash is its own name, so "tidy.sh" stays "tidy.sh", and "/usr/bin/tidy.sh/"
    // gives "tidy.sh". An empty path skips the loop, misses every slash and returns "".
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// This merges several lambdas into one visitor for `std::visit`. Every alternative of the visited
// variant needs a matching call operator, or the visit does not compile.
template<class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// clang 14 does not deduce aggregate templates by itself
template<class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

// The 1-based position of the first rule with `id`, or 0 when there is none.
long long positionOf(const gantrix::Uuid &id, std::span<const Rule> rules)
{
    // This is a linear scan in which the first match wins, so duplicate ids resolve to the
    // earliest rule. Positions are 1-based so that 0 is free to mean "absent".
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].id == id) {
            return static_cast<long long>(i) + 1;
        }
    }
    return 0;
}

} // namespace

std::span<const Entry *const> sentenceEntries()
{
    return kEntries;
}

std::string keyName(Keys key)
{
    // Only the four exact single-key raw values get their own name. Any other raw value, including
    // 0 or a combination such as 3 (1 for Shift plus 2 for Control), gets the Fn name.
    switch (key.rawValue) {
    case 1:
        return text(entry::keyShift);
    case 2:
        return text(entry::keyControl);
    case 4:
        return text(entry::keyOption);
    case 8:
        return text(entry::keyCommand);
    default:
        return text(entry::keyFn);
    }
}

std::string heldKeys(Keys keys)
{
    // Each pair holds the key's name in the order text and its symbol text, collected in
    // `Keys::symbols` order. How they are arranged is left to `joinHeld`, which gets the table's
    // order text and separator. Empty `keys` give an empty list.
    std::vector<std::pair<std::string_view, std::string>> held;
    for (std::size_t i = 0; i < Keys::symbols.size(); ++i) {
        if (keys.contains(Keys::symbols[i].first)) {
            held.emplace_back(kKeySymbolNames[i], text(*kKeySymbols[i]));
        }
    }
    return gantrix::KeyNames::joinHeld(held, text(entry::keySymbolOrder), text(entry::keySymbolSeparator));
}

std::string kindName(const LinkKind &kind)
{
    // Web, mail and file are matched against the named kinds. "tel" has no named kind and is
    // matched by its raw value. Anything else goes through `kindOther` with the raw value filled
    // in.
    if (kind == LinkKind::web()) {
        return text(entry::kindWeb);
    }
    if (kind == LinkKind::mail()) {
        return text(entry::kindMail);
    }
    if (kind == LinkKind::file()) {
        return text(entry::kindFile);
    }
    if (kind.rawValue == "tel") {
        return text(entry::kindTel);
    }
    return format(entry::kindOther, {kind.rawValue});
}

// Unlike `kindName`, there is no "tel" case here, so a "tel" kind reads through `subjectOther`
// with its raw value.
std::string subject(const LinkKind &kind)
{
    if (kind == LinkKind::web()) {
        return text(entry::subjectWeb);
    }
    if (kind == LinkKind::mail()) {
        return text(entry::subjectMail);
    }
    if (kind == LinkKind::file()) {
        return text(entry::subjectFile);
    }
    return format(entry::subjectOther, {kind.rawValue});
}

std::string host(const HostPattern &pattern)
{
    // A pattern that also covers subdomains is wrapped in the wide fragment. A plain pattern shows
    // its host unchanged.
    return pattern.subdomains ? format(entry::ruleHostWide, {pattern.host}) : pattern.host;
}

std::string target(const Target &target, const Names &names)
{
    // The result starts with the app's display name. A ", " clause is then added for each option
    // that is set, in a fixed order: profile, private window, background. For example, an app with
    // profile "Work" and a private window gives "<app>, <profile fragment>, <private fragment>".
    std::string result = names.app(target.app);
    // an empty profile text still names a profile
    if (target.profile) {
        // `names.profile` gets the app as well as the profile identity, so the caller can resolve
        // the identity within that browser.
        result += ", " + format(entry::targetProfile, {names.profile(target.app, *target.profile)});
    }
    if (target.privateWindow) {
        result += ", " + text(entry::targetPrivate);
    }
    if (target.background) {
        result += ", " + text(entry::targetBackground);
    }
    return result;
}

std::string source(const Source &source, const Names &names)
{
    // Only an app source goes through `names`. Every other route is a fixed fragment from the
    // table.
    return std::visit(Overloaded{
                          [&](const Source::App &app) {
                              return names.app(app.bundleId);
                          },
                          [](const Source::Handoff &) {
                              return text(entry::sourceHandoff);
                          },
                          [](const Source::Share &) {
                              return text(entry::sourceShare);
                          },
                          [](const Source::BrowserExtension &) {
                              return text(entry::sourceExtension);
                          },
                          [](const Source::Shortcuts &) {
                              return text(entry::sourceShortcuts);
                          },
                          [](const Source::Clipboard &) {
                              return text(entry::sourceClipboard);
                          },
                          [](const Source::Unknown &) {
                              return text(entry::sourceUnknown);
                          },
                      },
        source.value);
}

// This gives the short name used inside reason sentences. A script shows only its file name, never
// its folder. The picker shares the `whyThePicker` fragment with those sentences.
std::string whereTo(const Destination &destination, const Names &names)
{
    return std::visit(Overloaded{
                          [&](const Destination::Open &open) {
                              return target(open.target, names);
                          },
                          [](const Destination::Script &script) {
                              return lastPathComponent(script.path);
                          },
                          [](const Destination::Picker &) {
                              return text(entry::whyThePicker);
                          },
                          [](const Destination::Nowhere &) {
                              return text(entry::whereNowhere);
                          },
                      },
        destination.value);
}

// This handles the same four alternatives as `whereTo`, but wraps each one in its rule-summary
// action fragment, so the clause can end a `summary` sentence.
std::string destination(const Destination &destination, const Names &names)
{
    return std::visit(Overloaded{
                          [&](const Destination::Open &open) {
                              return format(entry::ruleOpenIn, {target(open.target, names)});
                          },
                          [](const Destination::Script &script) {
                              return format(entry::ruleScript, {lastPathComponent(script.path)});
                          },
                          [](const Destination::Picker &) {
                              return text(entry::rulePicker);
                          },
                          [](const Destination::Nowhere &) {
                              return text(entry::ruleNowhere);
                          },
                      },
        destination.value);
}

// The loop runs only over the middle items, from index 1 up to size-2, and the last item is joined
// with the "or" fragment. For example, {"a"} gives "a", {"a","b"} gives "a <or> b", and
// {"a","b","c"} gives "a, b <or> c".
std::string orList(const std::vector<std::string> &items)
{
    if (items.empty()) {
        return {};
    }
    std::string result = items.front();
    for (std::size_t i = 1; i + 1 < items.size(); ++i) {
        result += ", " + items[i];
    }
    if (items.size() > 1) {
        result += " " + text(entry::listOr) + " " + items.back();
    }
    return result;
}

std::string summary(const Rule &rule, const Names &names)
{
    // Each non-empty condition adds exactly one clause, always in this order: hosts, paths, file
    // types, contains, sources, keys. A rule with no conditions gets no clauses.
    std::vector<std::string> conditions;
    if (!rule.hosts.empty()) {
        std::vector<std::string> hosts;
        for (const HostPattern &pattern : rule.hosts) {
            hosts.push_back(host(pattern));
        }
        conditions.push_back(format(entry::ruleTo, {orList(hosts)}));
    }
    if (!rule.paths.empty()) {
        conditions.push_back(format(entry::rulePath, {orList(rule.paths)}));
    }
    if (!rule.fileTypes.empty()) {
        std::vector<std::string> types;
        for (const std::string &type : rule.fileTypes) {
            // the stored type is not trimmed: ".PDF" reads "..pdf"
            types.push_back("." + gantrix::Text::lowercased(type));
        }
        conditions.push_back(format(entry::ruleFileTypes, {orList(types)}));
    }
    if (!rule.contains.empty()) {
        // The contains text is a single string, so it is filled in as it is, without an "or" list.
        conditions.push_back(format(entry::ruleContains, {rule.contains}));
    }
    if (!rule.sources.empty()) {
        std::vector<std::string> sources;
        for (const Source &from : rule.sources) {
            sources.push_back(source(from, names));
        }
        conditions.push_back(format(entry::ruleFrom, {orList(sources)}));
    }
    if (!rule.keys.isEmpty()) {
        conditions.push_back(format(entry::ruleKeys, {heldKeys(rule.keys)}));
    }

    // The subject comes first, followed by the first condition after a space and each later
    // condition after ", ". The action follows after a space when there are zero or one
    // conditions, and after ", " when there are more. For example, "Email links" + " from Mail" +
    // " " + "open in Safari" gives "Email links from Mail open in Safari".
    std::string result = subject(rule.kind);
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        result += (i == 0 ? " " : ", ") + conditions[i];
    }
    result += conditions.size() < 2 ? " " : ", ";
    result += destination(rule.destination, names);
    // The rewrite fragment is appended with no separator, so any leading space or punctuation has
    // to be part of the fragment itself.
    if (rule.rewrite) {
        result += text(entry::ruleRewritten);
    }
    return result;
}

std::string why(const Why &why, const Destination &destination, std::span<const Rule> rules, const Names &names)
{
    // a link that nothing could open says so, whatever the reason
    if (std::holds_alternative<Destination::Nowhere>(destination.value)) {
        return text(entry::whyNowhere);
    }
    // The destination's short name is computed once, before the reason is examined, because most
    // of the reason cases embed it.
    const std::string name = whereTo(destination, names);
    return std::visit(Overloaded{
                          [&](const Why::Rule &rule) {
                              // When the rule's id is not in `rules`, the sentence falls back to
                              // the bare destination name. Otherwise the 1-based position is used
                              // both to number the rule and to index the summarized rule at
                              // `position - 1`.
                              const long long position = positionOf(rule.id, rules);
                              if (position == 0) {
                                  return name;
                              }
                              return format(entry::whyRule,
                                  {position, summary(rules[static_cast<std::size_t>(position - 1)], names)});
                          },
                          [&](const Why::MissingTarget &missing) {
                              // Unlike the rule case, the position is passed on unchecked, so an
                              // id that is not in `rules` is filled in as 0.
                              return format(entry::whyMissing, {positionOf(missing.id, rules), name});
                          },
                          [&](const Why::Bounced &bounced) {
                              // The app named in this sentence is the one in the bounce reason,
                              // resolved through `names.app`, and the destination name follows it.
                              return format(entry::whyBounced, {names.app(bounced.app), name});
                          },
                          [&](const Why::Fallback &) {
                              return format(entry::whyFallback, {name});
                          },
                          [&](const Why::Paused &) {
                              return format(entry::whyPaused, {name});
                          },
                          [&](const Why::Picked &) {
                              return format(entry::whyPicked, {name});
                          },
                          [&](const Why::Unanswered &unanswered) {
                              // Only the quit cause names the product, taken from `names.product`.
                              // Every other cause uses the next-link fragment.
                              if (unanswered.cause == Why::Unanswered::Cause::quit) {
                                  return format(entry::whyUnansweredQuit, {names.product, name});
                              }
                              return format(entry::whyUnansweredNextLink, {name});
                          },
                      },
        why.value);
}

} // namespace brantle::Words
