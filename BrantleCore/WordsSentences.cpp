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

namespace
{

constexpr Entry kProfileOf{"ui.profileOf", "%@, %@"};
constexpr Entry kKeyShift{"key.shift", "Shift"};
constexpr Entry kKeyControl{"key.control", "Control"};
constexpr Entry kKeyOption{"key.option", "Option"};
constexpr Entry kKeyCommand{"key.command", "Command"};
constexpr Entry kKeyFn{"key.fn", "Fn"};
// the held keys as rule sentences show them, in the order of `Keys::symbols`, each with its name in the order text
constexpr std::array<Entry, 5> kKeySymbols{{
    {"key.symbol.fn", Keys::symbols[0].second},
    {"key.symbol.control", Keys::symbols[1].second},
    {"key.symbol.option", Keys::symbols[2].second},
    {"key.symbol.shift", Keys::symbols[3].second},
    {"key.symbol.command", Keys::symbols[4].second},
}};
constexpr std::array<std::string_view, 5> kKeySymbolNames{"fn", "control", "option", "shift", "command"};
constexpr Entry kKeySymbolOrder{"key.symbol.order", "fn control option shift command"};
constexpr Entry kKeySymbolSeparator{"key.symbol.separator", ""};
constexpr Entry kKindWeb{"kind.web", "Web links"};
constexpr Entry kKindMail{"kind.mail", "Email links"};
constexpr Entry kKindFile{"kind.file", "Files"};
constexpr Entry kKindTel{"kind.tel", "Phone numbers"};
constexpr Entry kKindOther{"kind.other", "%@: links"};
constexpr Entry kWhereNowhere{"where.nowhere", "nowhere"};
constexpr Entry kTargetProfile{"target.profile", "%@ profile"};
constexpr Entry kTargetPrivate{"target.private", "private window"};
constexpr Entry kTargetBackground{"target.background", "behind other windows"};
constexpr Entry kSourceHandoff{"source.handoff", "Handoff"};
constexpr Entry kSourceShare{"source.share", "the Share menu"};
constexpr Entry kSourceExtension{"source.extension", "a browser extension"};
constexpr Entry kSourceShortcuts{"source.shortcuts", "Shortcuts"};
constexpr Entry kSourceClipboard{"source.clipboard", "the clipboard shortcut"};
constexpr Entry kSourceUnknown{"source.unknown", "an app macOS didn't name"};
constexpr Entry kSubjectWeb{"rule.subject.web", "Links"};
constexpr Entry kSubjectMail{"rule.subject.mail", "Email links"};
constexpr Entry kSubjectFile{"rule.subject.file", "Files"};
constexpr Entry kSubjectOther{"rule.subject.other", "%@: links"};
constexpr Entry kRuleHostWide{"rule.hostWide", "%@ and its subdomains"};
constexpr Entry kRuleTo{"rule.to", "to %@"};
constexpr Entry kRulePath{"rule.path", "with a path starting %@"};
constexpr Entry kRuleFileTypes{"rule.fileTypes", "ending in %@"};
constexpr Entry kRuleContains{"rule.contains", "containing \u201C%@\u201D"};
constexpr Entry kRuleFrom{"rule.from", "from %@"};
constexpr Entry kRuleKeys{"rule.keys", "with %@ held"};
constexpr Entry kRuleOpenIn{"rule.openIn", "open in %@"};
constexpr Entry kRuleScript{"rule.script", "run %@"};
constexpr Entry kRulePicker{"rule.picker", "show the picker"};
constexpr Entry kRuleNowhere{"rule.nowhere", "aren't opened"};
constexpr Entry kRuleRewritten{"rule.rewritten", ", changed first"};
constexpr Entry kListOr{"list.or", "or"};
constexpr Entry kWhyThePicker{"why.thePicker", "the picker"};
constexpr Entry kWhyNowhere{"why.nowhere", "No app but Brantle can open it, so it wasn't opened"};
constexpr Entry kWhyRule{"why.rule", "Rule %lld: %@"};
constexpr Entry kWhyMissing{"why.missing", "Rule %lld's app isn't on this Mac, so %@"};
constexpr Entry kWhyBounced{"why.bounced", "%@ sent it back, so %@"};
constexpr Entry kWhyFallback{"why.fallback", "No rule matched, so %@"};
constexpr Entry kWhyPaused{"why.paused", "Paused, so straight to %@"};
constexpr Entry kWhyPicked{"why.picked", "Chosen in the picker: %@"};
constexpr Entry kWhyUnansweredNextLink{"why.unansweredNextLink",
    "Another link came before a choice, so straight to %@"};
constexpr Entry kWhyUnansweredQuit{"why.unansweredQuit", "Brantle quit before a choice, so straight to %@"};

constexpr std::array kEntries{
    &kProfileOf,
    &kKeyShift,
    &kKeyControl,
    &kKeyOption,
    &kKeyCommand,
    &kKeyFn,
    &kKeySymbols[0],
    &kKeySymbols[1],
    &kKeySymbols[2],
    &kKeySymbols[3],
    &kKeySymbols[4],
    &kKeySymbolOrder,
    &kKeySymbolSeparator,
    &kKindWeb,
    &kKindMail,
    &kKindFile,
    &kKindTel,
    &kKindOther,
    &kWhereNowhere,
    &kTargetProfile,
    &kTargetPrivate,
    &kTargetBackground,
    &kSourceHandoff,
    &kSourceShare,
    &kSourceExtension,
    &kSourceShortcuts,
    &kSourceClipboard,
    &kSourceUnknown,
    &kSubjectWeb,
    &kSubjectMail,
    &kSubjectFile,
    &kSubjectOther,
    &kRuleHostWide,
    &kRuleTo,
    &kRulePath,
    &kRuleFileTypes,
    &kRuleContains,
    &kRuleFrom,
    &kRuleKeys,
    &kRuleOpenIn,
    &kRuleScript,
    &kRulePicker,
    &kRuleNowhere,
    &kRuleRewritten,
    &kListOr,
    &kWhyThePicker,
    &kWhyNowhere,
    &kWhyRule,
    &kWhyMissing,
    &kWhyBounced,
    &kWhyFallback,
    &kWhyPaused,
    &kWhyPicked,
    &kWhyUnansweredNextLink,
    &kWhyUnansweredQuit,
};

// The file name of a script path: its last component, trailing slashes ignored.
std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (path == "/") {
        return std::string(path);
    }
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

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

std::string profileOf(std::string_view profile, std::string_view app)
{
    // the application's name comes first
    return format(kProfileOf, {app, profile});
}

std::string keyName(Keys key)
{
    switch (key.rawValue) {
    case 1:
        return text(kKeyShift);
    case 2:
        return text(kKeyControl);
    case 4:
        return text(kKeyOption);
    case 8:
        return text(kKeyCommand);
    default:
        return text(kKeyFn);
    }
}

std::string heldKeys(Keys keys)
{
    std::vector<std::pair<std::string_view, std::string>> held;
    for (std::size_t i = 0; i < Keys::symbols.size(); ++i) {
        if (keys.contains(Keys::symbols[i].first)) {
            held.emplace_back(kKeySymbolNames[i], text(kKeySymbols[i]));
        }
    }
    return gantrix::KeyNames::joinHeld(held, text(kKeySymbolOrder), text(kKeySymbolSeparator));
}

std::string kindName(const LinkKind &kind)
{
    if (kind == LinkKind::web()) {
        return text(kKindWeb);
    }
    if (kind == LinkKind::mail()) {
        return text(kKindMail);
    }
    if (kind == LinkKind::file()) {
        return text(kKindFile);
    }
    if (kind.rawValue == "tel") {
        return text(kKindTel);
    }
    return format(kKindOther, {kind.rawValue});
}

std::string subject(const LinkKind &kind)
{
    if (kind == LinkKind::web()) {
        return text(kSubjectWeb);
    }
    if (kind == LinkKind::mail()) {
        return text(kSubjectMail);
    }
    if (kind == LinkKind::file()) {
        return text(kSubjectFile);
    }
    return format(kSubjectOther, {kind.rawValue});
}

std::string host(const HostPattern &pattern)
{
    return pattern.subdomains ? format(kRuleHostWide, {pattern.host}) : pattern.host;
}

std::string target(const Target &target, const Names &names)
{
    std::string result = names.app(target.app);
    // an empty profile text still names a profile
    if (target.profile) {
        result += ", " + format(kTargetProfile, {names.profile(target.app, *target.profile)});
    }
    if (target.privateWindow) {
        result += ", " + text(kTargetPrivate);
    }
    if (target.background) {
        result += ", " + text(kTargetBackground);
    }
    return result;
}

std::string source(const Source &source, const Names &names)
{
    return std::visit(Overloaded{
                          [&](const Source::App &app) {
                              return names.app(app.bundleId);
                          },
                          [](const Source::Handoff &) {
                              return text(kSourceHandoff);
                          },
                          [](const Source::Share &) {
                              return text(kSourceShare);
                          },
                          [](const Source::BrowserExtension &) {
                              return text(kSourceExtension);
                          },
                          [](const Source::Shortcuts &) {
                              return text(kSourceShortcuts);
                          },
                          [](const Source::Clipboard &) {
                              return text(kSourceClipboard);
                          },
                          [](const Source::Unknown &) {
                              return text(kSourceUnknown);
                          },
                      },
        source.value);
}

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
                              return text(kWhyThePicker);
                          },
                          [](const Destination::Nowhere &) {
                              return text(kWhereNowhere);
                          },
                      },
        destination.value);
}

std::string destination(const Destination &destination, const Names &names)
{
    return std::visit(Overloaded{
                          [&](const Destination::Open &open) {
                              return format(kRuleOpenIn, {target(open.target, names)});
                          },
                          [](const Destination::Script &script) {
                              return format(kRuleScript, {lastPathComponent(script.path)});
                          },
                          [](const Destination::Picker &) {
                              return text(kRulePicker);
                          },
                          [](const Destination::Nowhere &) {
                              return text(kRuleNowhere);
                          },
                      },
        destination.value);
}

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
        result += " " + text(kListOr) + " " + items.back();
    }
    return result;
}

std::string summary(const Rule &rule, const Names &names)
{
    std::vector<std::string> conditions;
    if (!rule.hosts.empty()) {
        std::vector<std::string> hosts;
        for (const HostPattern &pattern : rule.hosts) {
            hosts.push_back(host(pattern));
        }
        conditions.push_back(format(kRuleTo, {orList(hosts)}));
    }
    if (!rule.paths.empty()) {
        conditions.push_back(format(kRulePath, {orList(rule.paths)}));
    }
    if (!rule.fileTypes.empty()) {
        std::vector<std::string> types;
        for (const std::string &type : rule.fileTypes) {
            // the stored type is not trimmed: ".PDF" reads "..pdf"
            types.push_back("." + gantrix::Text::lowercased(type));
        }
        conditions.push_back(format(kRuleFileTypes, {orList(types)}));
    }
    if (!rule.contains.empty()) {
        conditions.push_back(format(kRuleContains, {rule.contains}));
    }
    if (!rule.sources.empty()) {
        std::vector<std::string> sources;
        for (const Source &from : rule.sources) {
            sources.push_back(source(from, names));
        }
        conditions.push_back(format(kRuleFrom, {orList(sources)}));
    }
    if (!rule.keys.isEmpty()) {
        conditions.push_back(format(kRuleKeys, {heldKeys(rule.keys)}));
    }

    std::string result = subject(rule.kind);
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        result += (i == 0 ? " " : ", ") + conditions[i];
    }
    result += conditions.size() < 2 ? " " : ", ";
    result += destination(rule.destination, names);
    if (rule.rewrite) {
        result += text(kRuleRewritten);
    }
    return result;
}

std::string why(const Why &why, const Destination &destination, std::span<const Rule> rules, const Names &names)
{
    // a link that nothing could open says so, whatever the reason
    if (std::holds_alternative<Destination::Nowhere>(destination.value)) {
        return text(kWhyNowhere);
    }
    const std::string name = whereTo(destination, names);
    return std::visit(
        Overloaded{
            [&](const Why::Rule &rule) {
                const long long position = positionOf(rule.id, rules);
                if (position == 0) {
                    return name;
                }
                return format(kWhyRule, {position, summary(rules[static_cast<std::size_t>(position - 1)], names)});
            },
            [&](const Why::MissingTarget &missing) {
                return format(kWhyMissing, {positionOf(missing.id, rules), name});
            },
            [&](const Why::Bounced &bounced) {
                return format(kWhyBounced, {names.app(bounced.app), name});
            },
            [&](const Why::Fallback &) {
                return format(kWhyFallback, {name});
            },
            [&](const Why::Paused &) {
                return format(kWhyPaused, {name});
            },
            [&](const Why::Picked &) {
                return format(kWhyPicked, {name});
            },
            [&](const Why::Unanswered &unanswered) {
                return format(unanswered.cause == Why::Unanswered::Cause::quit ? kWhyUnansweredQuit
                                                                               : kWhyUnansweredNextLink,
                    {name});
            },
        },
        why.value);
}

} // namespace brantle::Words
