// Tab: the rules tab on a fake desktop, with the rules its tests start from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RuleRow.h"
#include "Brantle/settings/RulesTab.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/HostPattern.h"
#include "GantrixUI/controls/UndoLine.h"

namespace brantle::test
{

/// A web rule for `host` and its subdomains, opening in `app`.
inline Rule site(const std::string &host, const std::string &app = "org.mozilla.firefox")
{
    Rule rule;
    rule.hosts = {HostPattern(host, true)};
    rule.destination = Destination{Destination::Open{Target{app, std::nullopt, false, false}}};
    return rule;
}

/// Rules for site1.example up to site<count>.example.
inline std::vector<Rule> sites(int count)
{
    std::vector<Rule> rules;
    for (int i = 1; i <= count; ++i) {
        rules.push_back(site("site" + std::to_string(i) + ".example"));
    }
    return rules;
}

/// The first host of each rule; "*" for a rule without one.
inline std::vector<std::string> hostsOf(const std::vector<Rule> &rules)
{
    std::vector<std::string> hosts;
    for (const Rule &rule : rules) {
        hosts.push_back(rule.hosts.empty() ? std::string("*") : rule.hosts[0].host);
    }
    return hosts;
}

/// A desktop with two browsers and a mail program, the rules tab on it, and the window's undo slot.
struct Tab {
    ModelFixture f;
    BrantleModel &model;
    gantrix::UndoNoteSlot undo;
    std::unique_ptr<RulesTab> tab;

    explicit Tab(std::vector<Rule> rules)
        : model(setUp(f, std::move(rules)))
        , tab(std::make_unique<RulesTab>(model, undo))
    {
        tab->resize(640, 900);
    }

    static BrantleModel &setUp(ModelFixture &f, std::vector<Rule> rules)
    {
        f.addApp("firefox", "Firefox", {"http", "https", "mailto"});
        f.addApp("chromium", "Chromium");
        f.addApp("thunderbird", "Thunderbird", {"mailto"});
        auto &model = f.makeModel();
        model.editSettings([&](BrantleSettings &s) {
            s.rules = std::move(rules);
        });
        return model;
    }

    const std::vector<Rule> &rules() const { return model.settings().rules; }
    void settle() { tab->redrawNow(); }
    RuleRow &row(std::size_t at)
    {
        settle();
        return *tab->rows().at(at);
    }
    RuleEditor &editor()
    {
        EXPECT_NE(tab->editor(), nullptr);
        return *tab->editor();
    }
};

} // namespace brantle::test
