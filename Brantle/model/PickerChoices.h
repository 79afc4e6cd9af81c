// PickerChoices: what the picker offers, carrying out a pick, testing a link and adding or drafting rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BrantleCore/Browsers.h"
#include "BrantleCore/Decision.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/WordsSentences.h"
#include "Platform/Launcher.h"

namespace gantrix
{
class Url;
}

namespace brantle
{

class AppCatalog;
class LinkRoad;
class ModelState;
struct Keys;
struct PickerRequest;
struct Source;
struct Target;

/// What the picker offers and the rule operations built on it: carrying out a pick, testing a typed link, adding a
/// rule from plain texts and drafting one from a past link. Belongs to the model and works through it.
class PickerChoices final
{
public:
    /// The choices publishing through `state` (the model, which owns them), offering the applications of `catalog`
    /// and carrying picks out along `road`.
    PickerChoices(ModelState &state, const AppCatalog &catalog, LinkRoad &road);
    PickerChoices(const PickerChoices &) = delete;
    PickerChoices &operator=(const PickerChoices &) = delete;

    /// What the picker offers for a link.
    std::vector<Browsers::Choice> choices(const gantrix::Url &link) const;
    /// Carries out a picked choice, first remembering it as a rule for the link's site when asked; a program it
    /// brings to the front gets `activation`.
    void
    choose(const Target &target, const PickerRequest &request, bool remember, platform::Activation activation = {});
    /// Where a typed link would go and why, without opening anything; none when the text makes no usable link.
    std::optional<std::pair<Decision, std::string>>
    test(std::string_view text, const Source &source, const Keys &keys) const;
    /// As `test`, the why naming with `naming` (`printableNames` for an answer printed in a terminal).
    std::optional<std::pair<Decision, std::string>>
    test(std::string_view text, const Source &source, const Keys &keys, const Words::Names &naming) const;
    /// Adds a rule from plain texts and returns its summary, naming with `printableNames`; throws
    /// `BrantleIntentError`.
    std::string newRule(const std::optional<std::string> &site,
        const std::optional<std::string> &fromApp,
        const std::string &browser,
        const std::optional<std::string> &profile);
    /// The naming functions for sentences, from copies taken now.
    Words::Names names() const;
    /// As `names`, each name as a terminal may show it (`gantrix::Text::printable`): for answers printed there, whose
    /// own line breaks are then the only ones.
    Words::Names printableNames() const;
    /// Prepares a draft rule for the entry's site and opens the settings window.
    void makeRule(const LinkHistory::Entry &entry);

private:
    ModelState &m_model;
    const AppCatalog &m_catalog;
    LinkRoad &m_road;
};

} // namespace brantle
