// The rules tab and the rule editor in their named states.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLayout>
#include <QLineEdit>

#include "Brantle/gallery/AppGallery.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/Banner.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RulesTab.h"
#include "BrantleCore/HostPattern.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "GantrixUI/settings/SettingsShell.h"
#include "Platform/HeldKeys.h"
#include "testsupport/FakeDesktop.h"

namespace
{

using brantle::BrantleModel;
using brantle::BrantleSettings;
using brantle::Destination;
using brantle::HostPattern;
using brantle::Keys;
using brantle::LinkKind;
using brantle::Rule;
using brantle::Source;
using brantle::Target;

// one made-up desktop for every picture: three browsers, a mail program and a meeting app; it lives until exit
struct Desk : testsupport::FakeDesktop {
    // The FakeDesktop base is built first, then this context, then the services record, all before
    // the constructor body registers any apps.
    std::unique_ptr<gantrix::AppContext> context = testsupport::brantleContext();
    // one record for every model: they all live until exit
    brantle::DesktopServices desktop = services();

    Desk()
    {
        // Two app IDs marked as running on this desktop.
        running = {"org.mozilla.firefox", "thunderbird"};
        addApp("firefox", "Firefox", {"http", "https", "mailto"});
        addApp("chromium", "Chromium", {"http", "https"});
        addApp("org.gnome.Epiphany", "Web", {"http", "https"});
        addApp("thunderbird", "Thunderbird", {"mailto"});
        addApp("Zoom", "Zoom", {"http", "https", "zoommtg"});
    }

    // a model with these rules; the caller gives it a parent that outlives what shows it
    BrantleModel *model(std::vector<Rule> rules)
    {
        // Each call makes a new, unparented model on the one shared context and services record.
        // The caller must give it a parent, or it is never freed.
        auto *made = new BrantleModel(*context, {}, desktop);
        made->editSettings([&](BrantleSettings &s) {
            s.rules = std::move(rules);
            // Gives one app a profile keyed "Profile 1", so the targets below that name that
            // profile for it have a match in settings.
            s.browsers.profiles["org.chromium.Chromium"] = {brantle::Profile{"Profile 1", "Work", true, false}};
        });
        return made;
    }
};

Desk &desk()
{
    // Allocated on first use and never deleted, so the context and services every model refers to
    // stay valid until exit.
    static Desk *made = new Desk;
    return *made;
}

Target target(std::string app, std::optional<std::string> profile = std::nullopt)
{
    // Neither of the two trailing target flags is set.
    return Target{std::move(app), std::move(profile), false, false};
}

Rule site(const std::string &host, Target to)
{
    Rule rule;
    // One host pattern, with its flag true, and a destination that opens the target.
    rule.hosts = {HostPattern(host, true)};
    rule.destination = Destination{Destination::Open{std::move(to)}};
    return rule;
}

std::vector<Rule> manyRules()
{
    std::vector<Rule> rules;
    const std::vector<std::string> browsers{"org.mozilla.firefox", "org.chromium.Chromium", "org.gnome.Epiphany"};
    // Forty rules, site1.example to site40.example, cycling through three browsers. Index i needs
    // the command key when i % 5 == 1, is off when i % 7 == 3, and is limited to /docs/ when i % 6
    // == 2. For example, index 31 (site32) is both command-keyed and off.
    for (int i = 0; i < 40; ++i) {
        Rule rule =
            site("site" + std::to_string(i + 1) + ".example", target(browsers[static_cast<std::size_t>(i) % 3]));
        if (i % 5 == 1) {
            rule.keys = Keys::command;
        }
        if (i % 7 == 3) {
            rule.on = false;
        }
        if (i % 6 == 2) {
            rule.paths = {"/docs/"};
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// the tab on the window's backdrop, as tall as it wants unless it scrolls
std::unique_ptr<QWidget> tabPicture(gallery::ColorScheme scheme,
    std::vector<Rule> rules,
    const std::function<void(brantle::RulesTab &)> &prepare = {},
    bool scrolls = false)
{
    auto holder = std::make_unique<QWidget>();
    gantrix::ViewEnv::setColorScheme(holder.get(), scheme);
    BrantleModel *model = desk().model(std::move(rules));
    // The undo slot is a child of holder. The tab has no parent until it, or the scroll holding
    // it, is placed on the stage.
    auto *undo = new gantrix::UndoNoteSlot(holder.get());
    auto *tab = new brantle::RulesTab(*model, *undo);
    // prepare runs before redrawNow, so a search or test link set here already shows in the drawn
    // rows.
    if (prepare) {
        prepare(*tab);
    }
    tab->redrawNow();
    QWidget *content = tab;
    if (scrolls) {
        auto *scroll = new gantrix::TabScroll;
        scroll->setContent(tab);
        content = scroll;
    }
    // Fixing the width before measuring makes the heightForWidth(600) call below agree with the
    // width actually drawn.
    tab->setFixedWidth(600);
    auto *stage = new gallery::Stage(QSize(640, 100), scheme);
    stage->setParent(holder.get());
    content->setParent(stage);
    content->move(20, 20);
    // measured once everything is polished and the replaced widgets are gone
    holder->show();
    QApplication::processEvents();
    // Uses heightForWidth at 600 when the content supports it, and otherwise the size hint's
    // height.
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(600) : content->sizeHint().height();
    // Only scrolling pictures are capped. For example, a wanted height of 1800 gives 600 of
    // content and a stage 640 tall, leaving a 20-point border on every side.
    const int height = scrolls ? std::min(wanted, 600) : wanted;
    content->resize(600, height);
    stage->setFixedSize(640, height + 40);
    holder->setFixedSize(stage->size());
    // The model is handed to holder last, so it is destroyed with the picture that shows it.
    model->setParent(holder.get());
    return holder;
}

std::unique_ptr<QWidget> editorPicture(gallery::ColorScheme scheme,
    Rule rule,
    const std::function<void(brantle::RuleEditor &)> &prepare = {},
    const std::function<QWidget *(brantle::RuleEditor &)> &reveal = {})
{
    // the sheet drawn inside a plain holder, as tall as its content asks
    auto holder = std::make_unique<QWidget>();
    gantrix::ViewEnv::setColorScheme(holder.get(), scheme);
    BrantleModel *model = desk().model({});
    // The save callback ignores the rule it receives.
    auto *editor = new brantle::RuleEditor(*model, std::move(rule), [](const Rule &) {});
    // Passing Qt::Widget as the flags embeds the editor as a plain child instead of a window of
    // its own.
    editor->setParent(holder.get(), Qt::Widget);
    model->setParent(holder.get());
    if (prepare) {
        prepare(*editor);
    }
    // Shown and given a round of events before the layout is activated, so minimumSize reflects
    // polished widgets when the editor and holder take it as their size.
    holder->show();
    QApplication::processEvents();
    editor->layout()->activate();
    // the size the sheet fixed for its window
    editor->setGeometry(QRect(QPoint(0, 0), editor->minimumSize()));
    holder->setFixedSize(editor->minimumSize());
    QApplication::processEvents();
    // The widget to reveal is chosen only after sizing and a second round of events, so the editor
    // scrolls to it within its final geometry.
    if (reveal) {
        editor->reveal(reveal(*editor));
    }
    return holder;
}

// A plain function usable wherever a reveal callback is expected; it reveals the then card.
QWidget *thenOf(brantle::RuleEditor &editor)
{
    return editor.thenCard();
}

void type(gantrix::GlassField *field, const QString &text)
{
    // Inserts at the cursor of the field's line edit, as typing would.
    field->entry()->insert(text);
}

// a picture of a Wayland session whose keyboards this user cannot read
std::unique_ptr<QWidget> withoutHeldKeys(const std::function<std::unique_ptr<QWidget>()> &make)
{
    // Makes held keys unreadable only for the duration of make, then clears the override by
    // passing nullopt.
    platform::HeldKeys::overrideReadable(false);
    std::unique_ptr<QWidget> made = make();
    platform::HeldKeys::overrideReadable(std::nullopt);
    return made;
}

} // namespace

std::vector<gallery::Render> gallery::rulesRenders()
{
    std::vector<Render> renders;
    renders.push_back({"rules-tab", "empty", [](ColorScheme scheme) {
                           return tabPicture(scheme, {});
                       }});
    // the line saying there are no rules is parted from Reset Rules as card rows are: a hairline over its row
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // Passing needs a colour distance of at least 12 between the pixel 1 point above Reset
        // Rules' parent row and one 4 points into it, both at the row's horizontal middle.
        const auto *tab = stage.findChild<brantle::RulesTab *>();
        if (tab == nullptr || tab->resetButton() == nullptr) {
            return "no Reset Rules";
        }
        const QWidget &row = *tab->resetButton()->parentWidget();
        const double middle = row.width() / 2.0;
        const QColor line = gallery::pixelAt(stage, image, row, {middle, -1});
        const QColor card = gallery::pixelAt(stage, image, row, {middle, 4});
        const int difference = gallery::colorDistance(line, card);
        return difference >= 12 ? "" : "no hairline over Reset Rules (" + std::to_string(difference) + ")";
    };
    renders.push_back({"rules-tab", "one-rule", [](ColorScheme scheme) {
                           return tabPicture(scheme, {site("docs.example", target("org.mozilla.firefox"))});
                       }});
    // The only scrolling tab picture, so its height is capped at 600.
    renders.push_back({"rules-tab", "forty-rules", [](ColorScheme scheme) {
                           return tabPicture(scheme, manyRules(), {}, true);
                       }});
    renders.push_back({"rules-tab", "search", [](ColorScheme scheme) {
                           return tabPicture(scheme, manyRules(), [](brantle::RulesTab &tab) {
                               tab.setSearch(QStringLiteral("site1"));
                           });
                       }});
    renders.push_back({"rules-tab", "search-nothing", [](ColorScheme scheme) {
                           return tabPicture(scheme, manyRules(), [](brantle::RulesTab &tab) {
                               tab.setSearch(QStringLiteral("no such site"));
                           });
                       }});
    renders.push_back({"rules-tab", "link-test", [](ColorScheme scheme) {
                           // The find pattern escapes its dot and replaces with "new.example". The
                           // test link is on the same host, and the rule's target names the
                           // profile that Desk adds.
                           Rule rewrite = site("old.example", target("org.chromium.Chromium", "Profile 1"));
                           rewrite.rewrite = brantle::Rewrite{"old\\.example", "new.example"};
                           return tabPicture(scheme,
                               {site("docs.example", target("org.mozilla.firefox")), rewrite},
                               [](brantle::RulesTab &tab) {
                                   tab.setTestText(QStringLiteral("https://old.example/page"));
                               });
                       }});
    renders.push_back({"rules-tab", "keys-unreadable", [](ColorScheme scheme) {
                           return withoutHeldKeys([scheme] {
                               // An option-keyed rule followed by a plain rule for the same host,
                               // with the test link on that host, while held keys cannot be read.
                               Rule held = site("docs.example", target("org.mozilla.firefox"));
                               held.keys = Keys::option;
                               return tabPicture(scheme,
                                   {held, site("docs.example", target("org.chromium.Chromium"))},
                                   [](brantle::RulesTab &tab) {
                                       tab.setTestText(QStringLiteral("https://docs.example/page"));
                                   });
                           });
                       }});
    // the starter list where held keys cannot be read: its rule says it cannot fire, and there is nothing to reset
    renders.push_back({"rules-tab", "starter-keys-unreadable", [](ColorScheme scheme) {
                           return withoutHeldKeys([scheme] {
                               return tabPicture(scheme, BrantleSettings::starterRules());
                           });
                       }});
    renders.push_back({"rule-editor", "keys-unreadable", [](ColorScheme scheme) {
                           return withoutHeldKeys([scheme] {
                               Rule rule = site("docs.example", target("org.mozilla.firefox"));
                               rule.keys = Keys::option;
                               return editorPicture(scheme, rule);
                           });
                       }});
    renders.push_back({"rule-editor", "opens-in-browser", [](ColorScheme scheme) {
                           // Of the two trailing target flags, only the first is set.
                           Rule rule = site("docs.example", Target{"org.chromium.Chromium", "Profile 1", true, false});
                           rule.sources = {Source{Source::App{"thunderbird"}}, Source{Source::Share{}}};
                           rule.keys = Keys::command;
                           return editorPicture(scheme, rule);
                       }});
    renders.push_back({"rule-editor", "opens-in-browser-then", [](ColorScheme scheme) {
                           Rule rule = site("docs.example", Target{"org.chromium.Chromium", "Profile 1", true, false});
                           // This lambda and thenOf both reveal the then card.
                           return editorPicture(scheme, rule, {}, [](brantle::RuleEditor &editor) -> QWidget * {
                               return editor.thenCard();
                           });
                       }});
    renders.push_back({"rule-editor", "shows-picker", [](ColorScheme scheme) {
                           Rule rule;
                           rule.destination = Destination{Destination::Picker{}};
                           return editorPicture(scheme, rule, {}, thenOf);
                       }});
    renders.push_back({"rule-editor", "runs-script", [](ColorScheme scheme) {
                           Rule rule = site("tickets.example", target("org.mozilla.firefox"));
                           rule.destination = Destination{Destination::Script{"/home/me/bin/file-ticket.sh"}};
                           return editorPicture(scheme, rule, {}, thenOf);
                       }});
    renders.push_back({"rule-editor", "script-not-chosen", [](ColorScheme scheme) {
                           Rule rule = site("tickets.example", target("org.mozilla.firefox"));
                           rule.destination = Destination{Destination::Script{}};
                           return editorPicture(scheme, rule, {}, thenOf);
                       }});
    renders.push_back({"rule-editor", "mail-app", [](ColorScheme scheme) {
                           Rule rule;
                           rule.kind = LinkKind::mail();
                           rule.destination = Destination{Destination::Open{target("thunderbird")}};
                           return editorPicture(scheme, rule, {}, thenOf);
                       }});
    renders.push_back({"rule-editor", "files", [](ColorScheme scheme) {
                           Rule rule;
                           rule.kind = LinkKind::file();
                           rule.fileTypes = {"pdf"};
                           return editorPicture(scheme, rule);
                       }});
    renders.push_back({"rule-editor", "bad-pattern", [](ColorScheme scheme) {
                           return editorPicture(
                               scheme,
                               site("old.example", target("org.mozilla.firefox")),
                               [](brantle::RuleEditor &editor) {
                                   // The find field gets an opening parenthesis with no closing
                                   // one, the replace field gets text, and the replace field is
                                   // brought into view.
                                   type(editor.findField(), QStringLiteral("(old"));
                                   type(editor.replaceField(), QStringLiteral("new.example"));
                               },
                               [](brantle::RuleEditor &editor) -> QWidget * {
                                   return editor.replaceField();
                               });
                       }});
    // the rule as one sentence on the shared banner, and the warning under it, both in view
    renders.push_back({"rule-editor", "preview", [](ColorScheme scheme) {
                           Rule rule;
                           rule.destination = Destination{Destination::Picker{}};
                           return editorPicture(scheme, rule, {}, [](brantle::RuleEditor &editor) -> QWidget * {
                               // The banner's parent is what gets revealed. findChild's result is
                               // dereferenced without a check, so the editor must contain a
                               // Banner.
                               return editor.findChild<brantle::Banner *>()->parentWidget();
                           });
                       }});
    return renders;
}
