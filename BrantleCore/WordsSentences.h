// Sentences that explain a decision, name a destination and describe a rule, built from keyed fragments.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/Words.h"

namespace brantle
{

struct Destination;
struct HostPattern;
struct Keys;
struct LinkKind;
struct Rule;
struct Source;
struct Target;
struct Why;

} // namespace brantle

/// Sentences that explain a decision, name a destination and describe a rule, built from keyed fragments.
namespace brantle::Words
{

/// How the caller names things in sentences; both functions must answer every input.
struct Names {
    /// Display name of an application, given its bundle identifier.
    std::function<std::string(const std::string &app)> app = [](const std::string &app) {
        return app;
    };
    /// Display name of a browser profile, given the browser's bundle identifier and the profile's identity.
    std::function<std::string(const std::string &app, const std::string &profile)> profile =
        [](const std::string &, const std::string &profile) {
            return profile;
        };
    /// The application's own display name, for the sentences that name it.
    std::string product = {};
};

/// Every keyed fragment of the sentences.
std::span<const Entry *const> sentenceEntries();

/// The accessors, one a row of WordsSentences.def (`profileOf`: "<app>, <profile>").
#define WORDS_TABLE "BrantleCore/WordsSentences.def"
#include "BrantleCore/WordsDeclare.inc"

/// The name of one held key: Shift (1), Control (2), Option (4), Command (8), else Fn.
std::string keyName(Keys key);
/// The held keys as a rule's summary shows them: their symbols run together ("\u2325\u2318") by default, or as the
/// table writes them ("Ctrl+Alt").
std::string heldKeys(Keys keys);
/// The name of a kind of link: "Web links", "Email links", "Files", "Phone numbers", else "<raw>: links".
std::string kindName(const LinkKind &kind);
/// The subject that opens a rule summary: "Links", "Email links", "Files", else "<raw>: links" ("tel" too).
std::string subject(const LinkKind &kind);
/// The host as written, or "<host> and its subdomains".
std::string host(const HostPattern &pattern);
/// Where a target opens: "Chrome, Work profile, private window, behind other windows".
std::string target(const Target &target, const Names &names);
/// Where a link came from: an application's name or the name of a route.
std::string source(const Source &source, const Names &names);
/// The short name of a destination: the target, the script's file name, "the picker" or "nowhere".
std::string whereTo(const Destination &destination, const Names &names);
/// The action clause that ends a rule summary: "open in Safari", "run tidy.sh", "show the picker", ...
std::string destination(const Destination &destination, const Names &names);
/// The one-sentence summary of a rule, e.g. "Email links from Mail open in Safari".
std::string summary(const Rule &rule, const Names &names);
/// The reason sentence of a decision; rule numbers are 1-based positions in `rules`.
std::string why(const Why &why, const Destination &destination, std::span<const Rule> rules, const Names &names);
/// The texts as an "or" list without a serial comma: "a, b or c"; "" for none.
std::string orList(const std::vector<std::string> &items);

/// Same as `kindName`.
inline std::string kind(const LinkKind &kind)
{
    return kindName(kind);
}
/// Same as `whereTo`.
inline std::string destinationName(const Destination &destination, const Names &names)
{
    return whereTo(destination, names);
}
/// Same as `summary`.
inline std::string ruleSentence(const Rule &rule, const Names &names)
{
    return summary(rule, names);
}

} // namespace brantle::Words
