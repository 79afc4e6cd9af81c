// The fallback choice of a kind of link: what it offers and shows, and what each choice stores.
#include "Brantle/model/FallbackChoice.h"

#include <gtest/gtest.h>

#include "Brantle/settings/FallbackPicker.h"
#include "Brantle/tests/SettingsTestSupport.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/MenuChip.h"

using namespace brantle;
using brantle::settingstest::SettingsDesktop;

namespace
{

// This builds a choice for a whole application with no profile, putting the app name in both name
// fields. profile() differs by putting the profile name first.
Browsers::Choice app(const std::string &id, const std::string &name)
{
    return Browsers::Choice{Target{id, std::nullopt, false, false}, name, name};
}

Browsers::Choice profile(const std::string &id, const std::string &name, const std::string &profileName)
{
    return Browsers::Choice{Target{id, profileName, false, false}, profileName, name};
}

// This gives the same target that app() wraps, for comparing against stored fallbacks.
Target appTarget(const std::string &id)
{
    return Target{id, std::nullopt, false, false};
}

// This keeps the texts of row entries only, skipping every other kind of menu entry, so tests can
// compare visible choices.
std::vector<std::string> rowTexts(const gantrix::MenuChip &menu)
{
    std::vector<std::string> texts;
    for (const auto &entry : menu.entries()) {
        if (entry.kind == gantrix::MenuChip::Entry::Kind::row) {
            texts.push_back(entry.text.toStdString());
        }
    }
    return texts;
}

} // namespace

// targetLabel looks for an offered choice whose whole Target is equal to the one given and uses
// that choice's label, e.g. "Firefox, Work". With no match it falls back to the name lookup, and
// with no target it returns the given not-set text.
TEST(FallbackChoice, LabelsATargetByTheChoiceWithExactlyThatTarget)
{
    const std::vector<Browsers::Choice> offered{app("org.mozilla.firefox", "Firefox"),
        profile("org.mozilla.firefox", "Firefox", "Work")};
    // The lookup maps the one known identifier to its name and returns any other identifier
    // unchanged, which is why the last case shows a bare identifier.
    const auto name = [](const std::string &id) {
        return id == "org.mozilla.firefox" ? std::string("Firefox") : id;
    };
    struct Case {
        const char *label;
        std::optional<Target> target;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"none", std::nullopt, "Not set (Fast)"},
        {"an application", Target{"org.mozilla.firefox", std::nullopt, false, false}, "Firefox"},
        {"a profile", Target{"org.mozilla.firefox", "Work", false, false}, "Firefox, Work"},
        {"a hidden profile: the application's name", Target{"org.mozilla.firefox", "Home", false, false}, "Firefox"},
        {"a private window is another target", Target{"org.mozilla.firefox", std::nullopt, true, false}, "Firefox"},
        {"no longer installed: its identifier",
            Target{"org.example.Gone", std::nullopt, false, false},
            "org.example.Gone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one offered list holding the plain app and its Work profile only.
        EXPECT_EQ(FallbackChoice::targetLabel(c.target, offered, "Not set (Fast)", name), c.expected);
    }
}

TEST(FallbackChoice, SwitchingToOneAppKeepsOrPicksTheApplication)
{
    const LinkKind web = LinkKind::web();
    const std::vector<Browsers::Choice> offered{app("org.example.Fast", "Fast"), app("org.example.Slow", "Slow")};
    const Target fast{"org.example.Fast", std::nullopt, false, false};
    const Target work{"org.example.Slow", "Work", false, false};

    BrantleSettings settings;
    // Switching to one app with nothing stored takes the first offered choice, here Fast.
    settings = FallbackChoice::withShowPicker(settings, web, false, offered);
    EXPECT_EQ(settings.fallbacks.at("web"), (Fallback{false, fast}));
    // back to the picker keeps the browser; forward again brings it back without a new choice
    settings = FallbackChoice::withShowPicker(settings, web, true, offered);
    EXPECT_EQ(settings.fallbacks.at("web"), (Fallback{true, fast}));
    // Nothing is offered this time, yet the stored target comes back, so the kept target does not
    // depend on the offer.
    settings = FallbackChoice::withShowPicker(settings, web, false, {});
    EXPECT_EQ(settings.fallbacks.at("web"), (Fallback{false, fast}));

    // a stored profile stays
    settings = FallbackChoice::withApp(settings, web, work);
    settings = FallbackChoice::withShowPicker(settings, web, true, offered);
    // A profile target survives the round trip through the picker unchanged, rather than being
    // replaced by the first offered app.
    settings = FallbackChoice::withShowPicker(settings, web, false, offered);
    EXPECT_EQ(settings.fallbacks.at("web"), (Fallback{false, work}));

    // choosing "not set" under one app stores no application, and the chip stays
    settings = FallbackChoice::withApp(settings, web, std::nullopt);
    EXPECT_EQ(settings.fallbacks.at("web"), (Fallback{false, std::nullopt}));

    // nothing offered: one app with none
    BrantleSettings bare;
    // With nothing offered, one-app mode stores no target at all.
    bare = FallbackChoice::withShowPicker(bare, LinkKind("ssh"), false, {});
    EXPECT_EQ(bare.fallbacks.at("ssh"), (Fallback{false, std::nullopt}));
    // the other kinds are left alone
    EXPECT_EQ(bare.fallbacks.at("web"), Fallback{});
}

TEST(FallbackChoice, OffersBrowsersAndProfilesForWebAndHandlersForOtherKinds)
{
    SettingsDesktop desktop;
    desktop.fx.addApp("org.example.Files", "Files", {"x"});
    BrantleModel &m = desktop.model();
    m.editSettings([](BrantleSettings &settings) {
        // The order list puts Chromium first and the hidden list removes Vivaldi. The expected
        // list then shows Firefox and its profiles after Chromium, Work before Home.
        settings.browsers.order = {"org.chromium.Chromium"};
        settings.browsers.hidden = {"com.vivaldi.Vivaldi"};
    });
    std::vector<std::string> web;
    for (const auto &choice : FallbackChoice::choices(m, LinkKind::web())) {
        web.push_back(choice.label());
    }
    EXPECT_EQ(web, (std::vector<std::string>{"Chromium", "Firefox", "Firefox, Work", "Firefox, Home"}));

    const auto mail = FallbackChoice::choices(m, LinkKind::mail());
    // Other kinds offer the fixture's handlers for their scheme as whole-app choices, never
    // profiles.
    EXPECT_EQ(mail, (std::vector<Browsers::Choice>{app("org.example.Mail", "Mail"), app("org.example.Post", "Post")}));
    // a kind without a scheme asks who opens "x:x"
    EXPECT_EQ(FallbackChoice::choices(m, LinkKind::file()),
        (std::vector<Browsers::Choice>{app("org.example.Files", "Files")}));
}

TEST(FallbackPicker, ShowsTheRecordAndWritesEveryChoiceThroughTheModel)
{
    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    FallbackPicker mail(m, LinkKind::mail());
    // a fresh record has nothing for mail
    EXPECT_EQ(mail.chips().selectedIndex(), 0);
    EXPECT_EQ(mail.chips().chip(0)->text().toStdString(), "Show the picker");
    EXPECT_EQ(mail.chips().chip(1)->text().toStdString(), "Open in 1 app");
    EXPECT_EQ(mail.menu().currentLabel().toStdString(), "Not set (the app it had before)");
    // Row 0 of the menu is the not-set entry, and the kind's handlers follow it.
    EXPECT_EQ(rowTexts(mail.menu()), (std::vector<std::string>{"Not set (the app it had before)", "Mail", "Post"}));

    // Choosing one-app with nothing stored takes the first handler, Mail, as withShowPicker does.
    mail.chips().choose(1);
    EXPECT_EQ(m.settings().fallbacks.at("mail"), (Fallback{false, appTarget("org.example.Mail")}));
    EXPECT_EQ(mail.chips().selectedIndex(), 1);
    // The second argument picks the third row, Post, which is stored through the model right away.
    mail.menu().choose(0, 2);
    EXPECT_EQ(m.settings().fallbacks.at("mail"), (Fallback{false, appTarget("org.example.Post")}));
    EXPECT_EQ(mail.menu().currentLabel().toStdString(), "Post");

    // a change made elsewhere shows at once
    m.editSettings([](BrantleSettings &settings) {
        // The change is visible without running events, so the picker updates synchronously on a
        // settings edit. An identifier nobody offers is shown as itself.
        settings.fallbacks["mail"] = Fallback{true, appTarget("org.example.Gone")};
    });
    EXPECT_EQ(mail.chips().selectedIndex(), 0);
    EXPECT_EQ(mail.menu().currentLabel().toStdString(), "org.example.Gone");
}

TEST(FallbackPicker, FollowsTheBrowsersAsTheyChange)
{
    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    FallbackPicker web(m, LinkKind::web());
    EXPECT_EQ(web.chips().chip(1)->text().toStdString(), "Open in 1 browser");
    // The six rows are the not-set row plus five browser choices, Firefox's profiles included.
    EXPECT_EQ(rowTexts(web.menu()).size(), 6U);
    // a browser hidden elsewhere leaves the menu at once
    m.editSettings([](BrantleSettings &settings) {
        settings.browsers.hidden = {"org.mozilla.firefox"};
    });
    // Pending work is run before the menu is read, so the browser list has caught up with the
    // edit.
    SettingsDesktop::settle();
    const auto rows = rowTexts(web.menu());
    // Row 0, the not-set entry, is skipped. Firefox and both of its profiles are gone.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
        (std::vector<std::string>{"Chromium", "Vivaldi"}));
}
