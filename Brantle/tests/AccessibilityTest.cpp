// What assistive technology reads of the application's windows and what its actions do: names, roles, values,
// states and the keyboard's order, read through Qt's accessibility interfaces as the desktop's bridge reads them.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "Brantle/onboarding/OnboardingFlow.h"
#include "Brantle/onboarding/OnboardingPages.h"
#include "Brantle/onboarding/OnboardingPieces.h"
#include "Brantle/onboarding/OnboardingView.h"
#include "Brantle/picker/PickerState.h"
#include "Brantle/picker/PickerTile.h"
#include "Brantle/picker/PickerView.h"
#include "Brantle/settings/ExtrasTab.h"
#include "Brantle/settings/RuleFields.h"
#include "Brantle/settings/RuleRow.h"
#include "Brantle/settings/RulesTab.h"
#include "Brantle/settings/SettingsWindowController.h"
#include "Brantle/tests/AccessTree.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "Brantle/tests/RulesTabFixture.h"
#include "Brantle/tests/SettingsTestSupport.h"
#include "Brantle/tray/HistoryRow.h"
#include "Brantle/tray/PanelView.h"
#include "BrantleCore/WordsOnboarding.h"
#include "BrantleCore/WordsRules.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "testsupport/QtApplication.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using brantle::settingstest::SettingsDesktop;
using brantle::test::AccessNode;
using brantle::test::accessTree;
using brantle::test::describe;
using brantle::test::findAccess;
using brantle::test::ModelFixture;
using brantle::test::unnamedControls;
using brantle::test::url;
using Tab = SettingsWindowController::Tab;

namespace
{

const QString press = QAccessibleActionInterface::pressAction();
const QString toggle = QAccessibleActionInterface::toggleAction();

/// The widgets Tab stops at, in order, starting after `from` and ending before it comes round again.
std::vector<QWidget *> tabStops(QWidget *from)
{
    std::vector<QWidget *> stops;
    for (QWidget *next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(from->window()) && next->isEnabled()) {
            stops.push_back(next);
        }
    }
    return stops;
}

std::ptrdiff_t placeOf(const std::vector<QWidget *> &stops, const QWidget *widget)
{
    const auto found = std::find(stops.begin(), stops.end(), widget);
    return found == stops.end() ? -1 : found - stops.begin();
}

/// The first-run view over `model`, shown in `frame`, which holds it.
OnboardingView *showFirstRun(BrantleModel &model, QWidget &frame)
{
    auto *view = new OnboardingView(
        model,
        [](bool, bool) {},
        [](bool) {},
        &frame);
    frame.show();
    return view;
}

/// The first-run view over a model of `fx` with Firefox and the program itself, shown in `frame`, which holds it.
OnboardingView *showFirstRun(ModelFixture &fx, QWidget &frame)
{
    fx.addApp("firefox", "Firefox");
    fx.addApp(ModelFixture::selfID, "Brantle");
    return showFirstRun(fx.makeModel(), frame);
}

} // namespace

TEST(Accessibility, SettingsTabsNameEveryControlAndHideTheirPictures)
{
    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show();
    QWidget *window = controller.glass().window();
    for (const Tab tab : SettingsWindowController::tabs()) {
        controller.show(tab);
        SettingsDesktop::settle();
        const std::vector<AccessNode> nodes = accessTree(window);
        SCOPED_TRACE(static_cast<int>(tab));
        ASSERT_FALSE(nodes.empty());
        // a frame named by its title, not a filler
        EXPECT_EQ(nodes.front().role, QAccessible::Window);
        EXPECT_EQ(nodes.front().name, "Settings");
        // the row of tabs is a tab list named by the product, its chips page tabs
        EXPECT_TRUE(findAccess(nodes, QAccessible::PageTabList, "Brantle")) << describe(nodes);
        EXPECT_TRUE(findAccess(nodes, QAccessible::PageTab, "Rules")) << describe(nodes);
        const std::vector<AccessNode> unnamed = unnamedControls(nodes);
        EXPECT_TRUE(unnamed.empty()) << describe(unnamed);
        for (const AccessNode &node : nodes) {
            // icons beside names are decoration
            EXPECT_FALSE(node.role == QAccessible::Graphic && node.name.empty()) << describe({node});
        }
    }
}

TEST(Accessibility, BrowsersTabSwitchesNameTheirBrowserOrProfile)
{
    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show(Tab::browsers);
    SettingsDesktop::settle();
    const std::vector<AccessNode> nodes = accessTree(controller.glass().window());
    for (const char *name : {"Show Firefox in the picker",
             "Show Chromium in the picker",
             "Show Vivaldi in the picker",
             "Show Firefox, Work in the picker",
             "Show Firefox, Home in the picker"}) {
        SCOPED_TRACE(name);
        const auto toggleSwitch = findAccess(nodes, QAccessible::CheckBox, name);
        ASSERT_TRUE(toggleSwitch) << describe(nodes);
        EXPECT_TRUE(toggleSwitch->state.checked);
    }

    // a toggle from assistive technology takes the browser out of the picker, as a click does
    const auto chromium = findAccess(nodes, QAccessible::CheckBox, "Show Chromium in the picker");
    ASSERT_TRUE(chromium->act(toggle));
    SettingsDesktop::settle();
    EXPECT_EQ(desktop.model().settings().browsers.hidden.count("org.chromium.Chromium"), 1U);
}

TEST(Accessibility, ExtrasShortcutIsReadWithItsValueBeforeTheButtonBelowIt)
{
    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show(Tab::extras);
    SettingsDesktop::settle();
    auto *extras = qobject_cast<ExtrasTab *>(controller.root()->content());
    ASSERT_NE(extras, nullptr);

    struct Case {
        std::optional<gantrix::Shortcut> shortcut;
        std::string value;
    };
    const Case cases[] = {
        {std::nullopt, "Not set"},
        {gantrix::Shortcut{40, gantrix::Shortcut::Modifiers::command}, "Ctrl+K"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        desktop.model().editSettings([&c](BrantleSettings &settings) {
            settings.clipboardShortcut = c.shortcut;
        });
        SettingsDesktop::settle();
        const std::vector<AccessNode> field = accessTree(&extras->shortcutField());
        ASSERT_EQ(field.size(), 1U);
        EXPECT_EQ(field.front().name, "Open the link on the clipboard") << describe(field);
        EXPECT_EQ(field.front().value, c.value);

        const std::vector<QWidget *> stops = tabStops(controller.root()->chips().chip(0));
        const auto fieldAt = placeOf(stops, &extras->shortcutField());
        ASSERT_GE(fieldAt, 0);
        EXPECT_LT(fieldAt, placeOf(stops, &extras->exportButton()));
    }
}

TEST(Accessibility, PickerHighlightIsTheFocusedAndSelectedTileAndPressOpensIt)
{
    testsupport::ensureApplication();
    PickerState state;
    std::vector<int> chosen;
    QWidget window;
    auto *root = new PickerRoot(state,
        PickerActions{[&chosen](int index, bool) {
            chosen.push_back(index);
        }},
        &window);
    std::vector<Browsers::Choice> choices;
    for (const char *name : {"Chrome", "Firefox", "Brave"}) {
        choices.push_back({Target{name, std::nullopt, false, false}, name, name});
    }
    state.setRequest(
        PickerRequest{Request{url("https://example.com/"), Source{}, {}}, url("https://example.com/"), choices});
    window.show();

    struct Case {
        int focus;
        const char *focused;
    };
    for (const Case c : {Case{0, "Chrome"}, Case{2, "Brave"}, Case{1, "Firefox"}}) {
        SCOPED_TRACE(c.focused);
        state.setFocus(c.focus);
        const std::vector<AccessNode> nodes = accessTree(root);
        int highlighted = 0;
        for (const AccessNode &node : nodes) {
            if (node.role == QAccessible::Button && (node.state.focused || node.state.selected)) {
                ++highlighted;
                EXPECT_EQ(node.name, c.focused);
                EXPECT_TRUE(node.state.focused && node.state.selected);
            }
        }
        EXPECT_EQ(highlighted, 1) << describe(nodes);
    }

    // the tiles read before the key help drawn under them
    const std::vector<AccessNode> nodes = accessTree(root);
    const auto firstAt = [&nodes](const std::string &prefix) {
        return std::find_if(nodes.begin(), nodes.end(), [&prefix](const AccessNode &node) {
            return node.name.rfind(prefix, 0) == 0;
        }) - nodes.begin();
    };
    EXPECT_LT(firstAt("Brave"), firstAt("1 to 9")) << describe(nodes);
    EXPECT_LT(firstAt("1 to 9"), static_cast<std::ptrdiff_t>(nodes.size())) << describe(nodes);

    const auto brave = findAccess(accessTree(root), QAccessible::Button, "Brave");
    ASSERT_TRUE(brave);
    EXPECT_EQ(brave->element->text(QAccessible::Description), QStringLiteral("Press 3"));
    ASSERT_TRUE(brave->act(press));
    EXPECT_EQ(chosen, std::vector<int>{2});

    // the remember switch tells the key that turns it, whose cap is drawn for the eye alone
    const auto remember = std::find_if(nodes.begin(), nodes.end(), [](const AccessNode &node) {
        return node.role == QAccessible::CheckBox && node.name.rfind("Remember for ", 0) == 0;
    });
    ASSERT_NE(remember, nodes.end()) << describe(nodes);
    QAccessibleActionInterface *actions = remember->element->actionInterface();
    ASSERT_NE(actions, nullptr);
    for (const QString &action : {press, toggle}) {
        EXPECT_EQ(actions->keyBindingsForAction(action), QStringList{QStringLiteral("Ctrl+R")}) << action.toStdString();
    }
}

namespace
{

// The tray panel over a model with two links in its history, newest first.
class PanelAccess : public ::testing::Test
{
protected:
    PanelAccess()
    {
        fx.addApp(ModelFixture::selfID, "Brantle");
        fx.addApp("org.example.Fast", "Fast Browser");
        fx.registry.defaults = {{"http", "org.example.Fast.desktop"}, {"https", "org.example.Fast.desktop"}};
        model = &fx.makeModel({}, apptest::recordingCalls(calls, fx));
        model->setViews(&fx.views);
        panel = std::make_unique<PanelView>(
            *model,
            [] {},
            [] {});
        LinkHistory history;
        for (const char *link : {"https://newer.example/", "https://older.example/"}) {
            history.entries.push_back(fromMail(std::chrono::system_clock::now(), link));
        }
        model->setHistory(std::move(history));
        panel->show();
    }

    /// A link from the mail program at `at` that went to the fallback browser.
    static LinkHistory::Entry fromMail(gantrix::Date at, const char *link)
    {
        return LinkHistory::Entry(at,
            link,
            Source{Source::App{"org.example.Mail"}},
            Decision{url(link),
                Destination{Destination::Open{Target{"org.example.Fast", std::nullopt, false, false}}},
                Why{Why::Fallback{}}},
            std::nullopt);
    }

    ModelFixture fx;
    std::shared_ptr<apptest::Calls> calls = std::make_shared<apptest::Calls>();
    BrantleModel *model = nullptr;
    std::unique_ptr<PanelView> panel;
};

} // namespace

TEST_F(PanelAccess, SwitchAndRowsAreNamedAndTabFollowsTheList)
{
    const std::vector<AccessNode> nodes = accessTree(panel.get());
    EXPECT_TRUE(unnamedControls(nodes).empty()) << describe(unnamedControls(nodes));
    const auto routing = findAccess(nodes, QAccessible::CheckBox, "Brantle");
    ASSERT_TRUE(routing) << describe(nodes);
    EXPECT_TRUE(routing->state.checked);
    ASSERT_TRUE(routing->act(toggle));
    EXPECT_TRUE(model->settings().paused);

    // newest first, as shown, between the card and the footer; the list itself is no stop
    const std::vector<HistoryRow *> rows = panel->rows();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]->entry().link, "https://newer.example/");
    const std::vector<QWidget *> stops = tabStops(&panel->routingSwitch());
    EXPECT_EQ(placeOf(stops, panel->list()), -1);
    const std::ptrdiff_t newer = placeOf(stops, rows[0]);
    ASSERT_GE(newer, 0);
    EXPECT_EQ(placeOf(stops, rows[1]), newer + 1);
    EXPECT_EQ(placeOf(stops, panel->settingsButton()), newer + 2);
    EXPECT_LT(placeOf(stops, panel->settingsButton()), placeOf(stops, panel->quitButton()));
}

TEST_F(PanelAccess, TheHeadingReadsItsWordsAndClearKeepsTheKeysInTheListsPlace)
{
    // drawn in capitals, read as words
    EXPECT_TRUE(findAccess(accessTree(panel.get()), QAccessible::Heading, "Last links"))
        << describe(accessTree(panel.get()));

    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    panel->clearButton()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> spoken;
    gantrix::Announce::observer = [&spoken](const std::string &text) {
        spoken.push_back(text);
    };
    std::vector<QWidget *> focused;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&focused](QWidget *, QWidget *now) {
            focused.push_back(now);
        });
    QTest::keyClick(panel->clearButton(), Qt::Key_Space);
    QObject::disconnect(watch);
    gantrix::Announce::observer = nullptr;
    EXPECT_TRUE(model->history().entries.empty());
    // the button went with the list: the keys went once, to the line now in the list's place, not on to Quit
    EXPECT_EQ(focused, std::vector<QWidget *>{panel->historyLabel()});
    EXPECT_EQ(QApplication::focusWidget(), panel->historyLabel());
    EXPECT_EQ(spoken, std::vector<std::string>{"Last links cleared."});
    // the line is no Tab stop of its own
    EXPECT_EQ(placeOf(tabStops(&panel->routingSwitch()), panel->historyLabel()), -1);
}

TEST_F(PanelAccess, PressingAHistoryRowAsksAgainAsAClickDoes)
{
    const std::vector<AccessNode> row = accessTree(panel->rows().front());
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.front().role, QAccessible::Button);
    EXPECT_EQ(row.front().name.rfind("newer.example, ", 0), 0U) << row.front().name;
    // one element: its texts are in its name, not read again
    EXPECT_EQ(row.size(), 1U) << describe(row);
    ASSERT_TRUE(row.front().act(press));
    ASSERT_EQ(fx.views.pickers.size(), 1U);
    EXPECT_EQ(fx.views.pickers.front().url.absoluteString(), "https://newer.example/");
}

TEST_F(PanelAccess, RowsOfOneSiteMinuteAndOutcomeReadApart)
{
    // two links to one site within one minute, both to the fallback: only their seconds and paths differ
    const QDate day(2026, 3, 14);
    LinkHistory history;
    for (const auto &[link, second] :
        {std::pair{"https://same.example/b", 40}, std::pair{"https://same.example/a", 5}}) {
        const QDateTime at(day, QTime(10, 42, second));
        history.entries.push_back(fromMail(gantrix::Date(std::chrono::milliseconds(at.toMSecsSinceEpoch())), link));
    }
    model->setHistory(std::move(history));
    const std::vector<HistoryRow *> rows = panel->rows();
    ASSERT_EQ(rows.size(), 2U);
    std::vector<std::string> names;
    for (HistoryRow *row : rows) {
        names.push_back(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name).toStdString());
        EXPECT_EQ(names.back().rfind("same.example, ", 0), 0U) << names.back();
    }
    EXPECT_NE(names.front(), names.back());
}

TEST_F(PanelAccess, RowsThatWouldReadAlikeSayWhatDiffers)
{
    // links of one site in one second, all to the fallback: their names add the link past the site, or the row's
    // place where the links are alike too; a row with no twin reads as before
    struct Case {
        const char *what;
        std::vector<const char *> links;
        /// What each row's name ends with; empty for a row that reads as it would alone.
        std::vector<std::string> endings;
    };
    const Case cases[] = {
        {"paths",
            {"https://same.example/a/1", "https://same.example/a/2", "https://same.example/"},
            {", /a/1", ", /a/2", ", /"}},
        {"one link twice",
            {"https://same.example/a", "https://same.example/a", "https://other.example/a"},
            {", link 1 of 3", ", link 2 of 3", ""}},
    };
    const QDateTime at(QDate(2026, 3, 14), QTime(19, 23, 56));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkHistory history;
        for (const char *link : c.links) {
            history.entries.push_back(fromMail(gantrix::Date(std::chrono::milliseconds(at.toMSecsSinceEpoch())), link));
        }
        model->setHistory(std::move(history));
        std::vector<std::string> names;
        for (HistoryRow *row : panel->rows()) {
            names.push_back(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name).toStdString());
        }
        ASSERT_EQ(names.size(), c.endings.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string &ending = c.endings[i];
            if (ending.empty()) {
                // no twin: nothing added
                EXPECT_EQ(names[i].find(", link "), std::string::npos) << names[i];
                EXPECT_NE(names[i].substr(names[i].size() - 4), ", /a") << names[i];
                continue;
            }
            EXPECT_TRUE(names[i].size() >= ending.size()
                && names[i].compare(names[i].size() - ending.size(), ending.size(), ending) == 0)
                << names[i] << " should end with " << ending;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << names.front();
    }
}

TEST_F(PanelAccess, AMenuOpenedByKeysHasTheKeysOnItsFirstItem)
{
    // the Menu key (a context-menu request from the keyboard) and Shift+F10 alike
    struct Case {
        const char *how;
        std::function<void(HistoryRow *)> open;
    };
    const Case cases[] = {
        {"Menu key",
            [](HistoryRow *row) {
                QContextMenuEvent event(QContextMenuEvent::Keyboard, row->rect().center(), row->mapToGlobal(QPoint()));
                QCoreApplication::sendEvent(row, &event);
            }},
        {"Shift+F10",
            [](HistoryRow *row) {
                QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
            }},
    };
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        HistoryRow *row = panel->rows().front();
        row->setFocus(Qt::TabFocusReason);
        c.open(row);
        QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened";
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->activeAction(), menu->actions().front());
        menu->close();
        EXPECT_TRUE(testsupport::waitUntil([&menu] {
            return menu == nullptr;
        })) << "the menu was never deleted";
    }
}

TEST(Accessibility, ChoiceCardsAndKeyChipsChooseOnTheirToggle)
{
    // the first-run page's two cards: a toggle makes the choice and the other card reads unchecked
    ModelFixture fx;
    fx.addApp("firefox", "Firefox");
    fx.addApp(ModelFixture::selfID, "Brantle");
    BrantleModel &model = fx.makeModel();
    model.editSettings([](BrantleSettings &settings) {
        settings.fallbacks.erase("web");
    });
    QWidget frame;
    OnboardingView *view = showFirstRun(model, frame);
    while (view->flow().step < 2) {
        view->press(OnboardingFlow::Move::main);
    }
    auto *page = qobject_cast<NoRulePage *>(view->page());
    ASSERT_NE(page, nullptr);
    // the element of a shown widget (an empty one, which fails every check, for a hidden widget)
    const auto card = [](QWidget *widget) {
        const std::vector<AccessNode> nodes = accessTree(widget);
        return nodes.empty() ? AccessNode{} : nodes.front();
    };
    EXPECT_EQ(card(&page->pickerCard()).role, QAccessible::RadioButton);
    EXPECT_TRUE(card(&page->pickerCard()).state.checked);
    ASSERT_TRUE(card(&page->browserCard()).act(toggle));
    EXPECT_FALSE(OnboardingFlow::webFallback(model.settings()).showPicker);
    EXPECT_TRUE(card(&page->browserCard()).state.checked);
    EXPECT_FALSE(card(&page->pickerCard()).state.checked);

    // a rule's key chip: the toggle holds the key in the rule, and the chip reads it held
    auto keys = gantrix::Binding<Keys>::held(Keys{});
    KeysField field(keys);
    field.show();
    KeyChip *shift = nullptr;
    for (KeyChip *chip : field.chips()) {
        shift = chip->key() == Keys::shift ? chip : shift;
    }
    ASSERT_NE(shift, nullptr);
    ASSERT_TRUE(card(shift).act(toggle));
    EXPECT_TRUE(keys.get().contains(Keys::shift));
    // a key chip is a toggle button (a button that can be checked, not a tick box's check box), checked while
    // held; never selected, which a toggle would tell as a second change
    EXPECT_EQ(card(shift).role, QAccessible::Button);
    EXPECT_TRUE(card(shift).state.checkable);
    EXPECT_TRUE(card(shift).state.checked);
    EXPECT_FALSE(card(shift).state.selectable);
    ASSERT_TRUE(card(shift).act(press));
    EXPECT_FALSE(keys.get().contains(Keys::shift));
    EXPECT_FALSE(card(shift).state.checked);
    EXPECT_FALSE(card(shift).state.selectable);
}

TEST(Accessibility, TheFirstRunsTrayGlyphIsDecoration)
{
    // with a tray on the desktop the last page shows the tray's glyph beside its hint: nothing a screen reader stops
    // at, as every element there either says something or holds what does
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus";
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(bus.registerService(watcher));
    ModelFixture fx;
    QWidget frame;
    OnboardingView *view = showFirstRun(fx, frame);
    while (view->flow().step < 3) {
        view->press(OnboardingFlow::Move::main);
    }
    const std::vector<AccessNode> nodes = accessTree(view->page());
    bus.unregisterService(watcher);
    std::vector<AccessNode> empty;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const bool leaf = i + 1 == nodes.size() || nodes[i + 1].depth <= nodes[i].depth;
        if (leaf && nodes[i].name.empty() && nodes[i].value.empty() && nodes[i].actions.isEmpty()) {
            empty.push_back(nodes[i]);
        }
    }
    EXPECT_TRUE(empty.empty()) << describe(empty) << "in\n" << describe(nodes);
}

TEST(Accessibility, FirstRunReadsItsStepNumbersAndSpeaksEachNewPage)
{
    ModelFixture fx;
    QWidget frame;
    OnboardingView *view = showFirstRun(fx, frame);
    std::vector<std::string> spoken;
    gantrix::Announce::observer = [&spoken](const std::string &text) {
        spoken.push_back(text);
    };
    view->press(OnboardingFlow::Move::main);
    gantrix::Announce::observer = nullptr;

    // the default page: each step's number, then that step's text
    const std::vector<AccessNode> page = accessTree(view->page());
    for (const char *number : {"1", "2", "3"}) {
        SCOPED_TRACE(number);
        const auto at = std::find_if(page.begin(), page.end(), [number](const AccessNode &node) {
            return node.role == QAccessible::StaticText && node.name == number;
        });
        ASSERT_NE(at, page.end()) << describe(page);
        ASSERT_NE(at + 1, page.end());
        EXPECT_EQ((at + 1)->role, QAccessible::StaticText);
        EXPECT_GT((at + 1)->name.size(), 1U) << describe(page);
    }
    // the dots say where the page stands, and the new page is spoken with its heading
    const auto heading = std::find_if(page.begin(), page.end(), [](const AccessNode &node) {
        return node.role == QAccessible::Heading;
    });
    ASSERT_NE(heading, page.end()) << describe(page);
    EXPECT_TRUE(findAccess(accessTree(view), QAccessible::StaticText, "Step 2 of 4")) << describe(accessTree(view));
    EXPECT_EQ(spoken, std::vector<std::string>{heading->name + ". Step 2 of 4"});

    // the last page's switch reads the line under its title as its description
    while (view->flow().step < 3) {
        view->press(OnboardingFlow::Move::main);
    }
    auto *login = view->page()->findChild<gantrix::GlowSwitch *>(QStringLiteral("open at login"));
    ASSERT_NE(login, nullptr);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(login);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), Words::openAtLoginTitle());
    EXPECT_EQ(element->text(QAccessible::Description).toStdString(), Words::openAtLoginDetail("Brantle"));
}

TEST(Accessibility, TheRuleEditorsChoiceChipsKeepTheirElementsAsTheChoiceMoves)
{
    brantle::test::Tab t(brantle::test::sites(1));
    t.tab->edit(t.rules()[0]);
    RuleEditor &editor = t.editor();
    editor.show();
    // a single choice: radio buttons in a group named by its row, one checked
    const auto chip = [&editor](const std::string &name) {
        const auto found = findAccess(accessTree(&editor), QAccessible::RadioButton, name);
        return found ? *found : AccessNode{};
    };
    EXPECT_TRUE(findAccess(accessTree(&editor), QAccessible::Grouping, Words::destination()))
        << describe(accessTree(&editor));
    // the rows whose controls are several read as groups named and labelled by the row's title
    for (const std::string &row : {Words::comesFrom(), Words::keysHeld()}) {
        SCOPED_TRACE(row);
        const auto group = findAccess(accessTree(&editor), QAccessible::Grouping, row);
        ASSERT_TRUE(group) << describe(accessTree(&editor));
        const auto labels = group->element->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString().rfind(row, 0), 0U);
        const auto labelled = labels.front().first->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled.front().first->object(), group->element->object());
    }
    const std::string opens = Words::opensInApp();
    const std::string picker = Words::showsPicker();
    ASSERT_TRUE(chip(opens).state.checked) << describe(accessTree(&editor));
    const QPointer<QObject> opensChip = chip(opens).element->object();
    const QPointer<QObject> pickerChip = chip(picker).element->object();

    // the choice rebuilds the rows under the chips, never the chips: the same elements change their selection
    ASSERT_TRUE(chip(picker).act(press));
    QCoreApplication::processEvents();
    ASSERT_FALSE(opensChip.isNull());
    ASSERT_FALSE(pickerChip.isNull());
    EXPECT_EQ(chip(picker).element->object(), pickerChip.data());
    EXPECT_TRUE(chip(picker).state.checked);
    EXPECT_FALSE(chip(opens).state.checked);
    EXPECT_FALSE(findAccess(accessTree(&editor), QAccessible::ComboBox, Words::openIn()))
        << describe(accessTree(&editor));
    EXPECT_EQ(editor.makeRule().destination, Destination{Destination::Picker{}});

    // so does the kind of link's chip, which reads the new kind as its value
    const auto kindChip = [&editor] {
        return findAccess(accessTree(&editor), QAccessible::ComboBox, Words::kindOfLink());
    };
    ASSERT_TRUE(kindChip());
    const QPointer<QObject> kind = kindChip()->element->object();
    editor.setKind(LinkKind::mail());
    ASSERT_TRUE(kindChip());
    EXPECT_EQ(kindChip()->element->object(), kind.data());
    EXPECT_EQ(kindChip()->value, Words::kind(LinkKind::mail()));
}

TEST(Accessibility, RuleButtonsSayWhichRuleAMoveIsSaidAndUndoComesLastAndHandsBackTheRule)
{
    SettingsDesktop desktop;
    desktop.model().editSettings([](BrantleSettings &settings) {
        settings.rules = brantle::test::sites(3);
    });
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show(Tab::rules);
    SettingsDesktop::settle();
    QWidget *window = controller.glass().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *tab = qobject_cast<RulesTab *>(controller.root()->content());
    ASSERT_NE(tab, nullptr);

    // each move button names its rule
    const std::vector<AccessNode> nodes = accessTree(window);
    for (const char *name : {"Move rule 1 down", "Move rule 2 up", "Move rule 2 down", "Move rule 3 up"}) {
        EXPECT_TRUE(findAccess(nodes, QAccessible::Button, name)) << name << "\n" << describe(nodes);
    }
    EXPECT_FALSE(findAccess(nodes, QAccessible::Button, Words::moveUp())) << describe(nodes);

    // a move keeps the keys on its button, so the new place is said; a move that goes nowhere says nothing
    std::vector<std::string> spoken;
    gantrix::Announce::observer = [&spoken](const std::string &text) {
        spoken.push_back(text);
    };
    tab->rows()[0]->moveDown();
    tab->redrawNow();
    tab->rows()[0]->moveUp();
    tab->rows()[2]->move(0);
    tab->redrawNow();
    gantrix::Announce::observer = nullptr;
    EXPECT_EQ(spoken, (std::vector<std::string>{"Rule 1 moved to place 2 of 3.", "Rule 3 moved to place 1 of 3."}));

    // a deleted rule's undo line comes after every control of the tab, where it is drawn, whatever was drawn later
    tab->rows()[1]->remove();
    tab->redrawNow();
    ASSERT_NE(controller.root()->undoLine().line(), nullptr);
    QWidget *undo = controller.root()->undoLine().line()->undoButton();
    std::vector<QWidget *> order;
    for (QWidget *at = controller.root()->chips().chip(2); order.size() < 200;) {
        at->setFocus(Qt::TabFocusReason);
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == nullptr || std::find(order.begin(), order.end(), at) != order.end()) {
            break;
        }
        order.push_back(at);
    }
    const auto undoAt = placeOf(order, undo);
    ASSERT_GE(undoAt, 0);
    for (RuleRow *row : tab->rows()) {
        EXPECT_LT(placeOf(order, row->tick()), undoAt);
    }
    // Undo hands the keys straight to the rule it brought back: no control in between takes them
    undo->setFocus(Qt::TabFocusReason);
    std::vector<QWidget *> focused;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&focused](QWidget *, QWidget *now) {
            if (now != nullptr) {
                focused.push_back(now);
            }
        });
    QTest::keyClick(undo, Qt::Key_Space);
    SettingsDesktop::settle();
    QObject::disconnect(watch);
    ASSERT_EQ(tab->rows().size(), 3U);
    EXPECT_EQ(QApplication::focusWidget(), tab->rows()[1]->tick());
    EXPECT_EQ(focused, std::vector<QWidget *>{tab->rows()[1]->tick()});
}
