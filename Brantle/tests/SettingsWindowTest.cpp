// The settings window: which tab it opens on, what it keeps across closing, and the support report's lines.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Brantle/settings/AddProfileSheet.h"
#include "Brantle/settings/GeneralTab.h"
#include "Brantle/settings/OtherLinksTab.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RuleList.h"
#include "Brantle/settings/SettingsWindowController.h"
#include "Brantle/settings/StopUsingSheet.h"
#include "Brantle/tests/SettingsTestSupport.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/settings/AboutSettingsTab.h"
#include "GantrixUI/settings/DiagnosticsSheet.h"
#include "GantrixUI/settings/SettingsShell.h"

using namespace brantle;
using brantle::settingstest::SettingsDesktop;
using Tab = SettingsWindowController::Tab;

// Checks that the first show opens General in the 760-wide Settings window with six chips in
// order, that show(tab) reuses the open window, and that the tab left at closing is restored in
// freshly built content.
TEST(SettingsWindow, OpensOnTheTabAskedForOrTheOneShownLast)
{
    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show();
    ASSERT_TRUE(controller.glass().isVisible());
    EXPECT_EQ(controller.nav().tab(), Tab::general);
    ASSERT_NE(controller.root(), nullptr);
    EXPECT_NE(qobject_cast<GeneralTab *>(controller.root()->content()), nullptr);
    EXPECT_EQ(controller.glass().window()->windowTitle().toStdString(), "Settings");
    EXPECT_EQ(controller.glass().window()->width(), 760);

    std::vector<std::string> chips;
    for (int i = 0; i < controller.root()->chips().count(); ++i) {
        chips.push_back(controller.root()->chips().chip(i)->text().toStdString());
    }
    EXPECT_EQ(chips, (std::vector<std::string>{"General", "Browsers", "Rules", "Other Links", "Extras", "About"}));

    // a request naming a tab switches the open window, no second one
    QWidget *window = controller.glass().window();
    // Of two requests in a row only the last shows; Other Links sits at chip index 3 in the order
    // checked above.
    controller.show(Tab::rules);
    controller.show(Tab::other);
    EXPECT_EQ(controller.glass().window(), window);
    EXPECT_EQ(controller.root()->chips().selectedIndex(), 3);
    EXPECT_NE(qobject_cast<OtherLinksTab *>(controller.root()->content()), nullptr);

    // a chip chooses the tab
    controller.root()->chips().choose(4);
    // Chip 4 is Extras in that same order.
    EXPECT_EQ(controller.nav().tab(), Tab::extras);

    // closed on Extras, reopened without a tab: Extras again, in fresh content
    const QPointer<SettingsRoot> before = controller.root();
    const QPointer<QWidget> closedWindow = controller.glass().window();
    controller.glass().close();
    // Lets queued deletions run before checking that no SettingsRoot is left.
    SettingsDesktop::settle();
    // a closed window keeps only itself for the next show: no settings widget is left
    EXPECT_EQ(closedWindow, controller.glass().window());
    EXPECT_EQ(before, nullptr);
    // Scans every live widget, so a root kept alive anywhere, not just the one held in before,
    // fails the test.
    for (QWidget *widget : QApplication::allWidgets()) {
        EXPECT_EQ(qobject_cast<SettingsRoot *>(widget), nullptr);
    }
    controller.show();
    EXPECT_TRUE(controller.glass().isVisible());
    EXPECT_EQ(controller.glass().window(), closedWindow);
    EXPECT_EQ(controller.nav().tab(), Tab::extras);
    // before is null by now, so this only proves a root exists again; the chip index below proves
    // it opened on Extras.
    EXPECT_NE(controller.root(), before.data());
    EXPECT_EQ(controller.root()->chips().selectedIndex(), 4);
}

TEST(SettingsWindow, FollowsTheHeightOfItsTabUpToTheScreensLimit)
{
    // the header over the tab and the margin under it
    constexpr int around = 8 + 30 + 16 + 18;
    // The window is the tab's height plus around, so its tallest is around plus the scroll limit;
    // with a limit of 500 that is 72 + 500 = 572.
    const int capped = around + static_cast<int>(gantrix::TabScroll::maxHeight());
    struct Case {
        const char *label;
        int rules;
        Tab tab;
        bool scrolls;
    };
    // The cases run in order on one controller, so each starts from the previous case's rules and
    // tab; the third checks the window shrinks for a short tab after a long list.
    const std::vector<Case> cases{
        {"a short list of rules", 1, Tab::rules, false},
        {"a long list of rules: the tab scrolls inside the limit", 40, Tab::rules, true},
        {"the short Extras tab after the long list", 40, Tab::extras, false},
        {"the list made short again", 1, Tab::rules, false},
    };
    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        desktop.model().editSettings([&c](BrantleSettings &settings) {
            // The list is filled with copies of one starter rule, so each copy is given its own
            // random id; otherwise they would all share one.
            settings.rules.assign(static_cast<std::size_t>(c.rules), BrantleSettings::starterRules().front());
            for (Rule &rule : settings.rules) {
                rule.id = gantrix::Uuid::random();
            }
        });
        controller.show(c.tab);
        QWidget *window = controller.glass().window();
        auto *scroll = controller.root()->findChild<gantrix::TabScroll *>();
        ASSERT_NE(scroll, nullptr);
        // as tall as the tab once the new rows are laid out, and a size declared fixed, so tiling desktops float it
        EXPECT_TRUE(test::waitUntil([&] {
            return scroll->scrolls() == c.scrolls && window->height() == around + scroll->height();
        })) << window->height()
            << " for a tab of " << scroll->height();
        // Equal minimum and maximum sizes are how the fixed size is declared.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_EQ(window->width(), 760);
        // A scrolling tab holds the window at the cap; a short tab is exactly as tall as its
        // measured content and the window stays under the cap.
        if (c.scrolls) {
            EXPECT_EQ(window->height(), capped);
        } else {
            EXPECT_EQ(scroll->height(), static_cast<int>(scroll->measuredHeight()));
            EXPECT_LT(window->height(), capped);
        }
    }
}

namespace
{

/// How a settings window lays out its tab: what its first frame and every later one show.
struct TabLayout {
    // Window height, then the widths of the tab content, of the widget inside the scroll area and
    // of its viewport, then whether the scroll bar shows.
    int window = 0;
    int tab = 0;
    int scrolled = 0;
    int viewport = 0;
    bool bar = false;
    bool operator==(const TabLayout &) const = default;
};

// Lets gtest print a TabLayout readably when two layouts differ.
std::ostream &operator<<(std::ostream &out, const TabLayout &l)
{
    return out << "window height " << l.window << ", tab " << l.tab << " wide in " << l.scrolled << " of " << l.viewport
               << (l.bar ? ", with" : ", without") << " a scroll bar";
}

// Takes the first TabScroll under the window and its QScrollArea; isVisibleTo asks about the bar
// relative to the window, so it answers correctly at the Show event, before the window is on
// screen.
TabLayout layoutOf(QWidget *window, const SettingsRoot *root)
{
    const auto *area = window->findChild<gantrix::TabScroll *>()->findChild<QScrollArea *>();
    return {window->height(),
        root->content()->width(),
        area->widget()->width(),
        area->viewport()->width(),
        area->verticalScrollBar()->isVisibleTo(window)};
}

/// The layout of the settings window at the moment it is first shown, when its first frame is drawn.
class FirstShow final : public QObject
{
public:
    // The filter is installed on the whole application, so it sees the Show of whichever window
    // the controller builds later; Qt drops it when this object is destroyed.
    explicit FirstShow(SettingsWindowController &controller)
        : m_controller(controller)
    {
        QApplication::instance()->installEventFilter(this);
    }
    std::optional<TabLayout> layout;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Records only the first Show of the controller's own window; once layout is set, later
        // shows are ignored.
        if (!layout && event->type() == QEvent::Show && watched == m_controller.glass().window()) {
            layout = layoutOf(m_controller.glass().window(), m_controller.root());
        }
        // Returning false lets the Show event still reach the window.
        return false;
    }

private:
    SettingsWindowController &m_controller;
};

} // namespace

// Each case builds its own desktop and controller so the window is shown for the first time, then
// compares the layout caught at that Show with the layout after queued work has run.
TEST(SettingsWindow, ItsFirstFrameIsItsFinalLayout)
{
    struct Case {
        const char *label;
        Tab tab;
        int rules;
        bool scrolls;
    };
    const std::vector<Case> cases{
        {"General, taller than the screens allow", Tab::general, 1, true},
        {"a long list of rules", Tab::rules, 40, true},
        {"the short Extras tab", Tab::extras, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SettingsDesktop desktop;
        desktop.model().editSettings([&c](BrantleSettings &settings) {
            settings.rules.assign(static_cast<std::size_t>(c.rules), BrantleSettings::starterRules().front());
            for (Rule &rule : settings.rules) {
                rule.id = gantrix::Uuid::random();
            }
        });
        SettingsWindowController controller(desktop.model(), nullptr);
        // Must exist before show, or the first Show event is missed and layout stays empty.
        FirstShow first(controller);
        controller.show(c.tab);
        ASSERT_TRUE(first.layout.has_value());
        SettingsDesktop::settle();
        const TabLayout later = layoutOf(controller.glass().window(), controller.root());
        // Any resize or bar change after the first frame makes these differ, which the user would
        // see as a jump.
        EXPECT_EQ(*first.layout, later);
        EXPECT_EQ(later.bar, c.scrolls);
        // the scrolled page fills the room beside the bar, never passing under it
        EXPECT_EQ(later.scrolled, later.viewport);
    }
}

// Each sheet is built, shown and settled alone, then checked for being a top-level window with the
// expected title, a fixed size and its width.
TEST(SettingsSheets, EachIsAWindowOfItsOwnWithAFixedSizeAndATitle)
{
    SettingsDesktop desktop;
    BrantleModel &model = desktop.model();
    QWidget parent;
    struct Case {
        std::string title;
        int width;
        std::function<QDialog *()> make;
    };
    const std::vector<Case> cases{
        {"Stop Using",
            400,
            [&] {
                // Parented to the local widget but owned by the unique_ptr, which deletes each
                // sheet at the end of its case, before parent goes.
                return new StopUsingSheet(model, &parent);
            }},
        {"Add a Firefox profile",
            440,
            [&] {
                return new AddProfileSheet(model, AppInfo{"org.mozilla.firefox", "Firefox", {}}, &parent);
            }},
        {"Rules",
            580,
            [&] {
                // The callback ignores the rule; only the window's shape is tested.
                return new RuleEditor(
                    model,
                    RuleList::blankRule(),
                    [](const Rule &) {},
                    &parent);
            }},
        {gantrix::Copy::Diagnostics::title(),
            520,
            [&] {
                return new gantrix::DiagnosticsSheet(model.context(), QStringLiteral("Rules: 1"), &parent);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QDialog> sheet(c.make());
        sheet->show();
        SettingsDesktop::settle();
        EXPECT_TRUE(sheet->isWindow());
        EXPECT_EQ(sheet->windowTitle().toStdString(), c.title);
        EXPECT_FALSE(sheet->windowTitle().endsWith(QChar(0x2026))) << "a window's title has no ellipsis";
        // a size declared fixed, height included: nothing offers to maximise it and tiling desktops float it
        EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());
        // Besides being fixed, the size actually reached must be that fixed size.
        EXPECT_EQ(sheet->size(), sheet->maximumSize());
        EXPECT_EQ(sheet->width(), c.width);
    }
}

namespace
{

/// Every widget that is shown as a window of its own while it lives.
class WindowShows final : public QObject
{
public:
    // Installs itself on the whole application when constructed, so it sees every Show from then
    // until it is destroyed.
    WindowShows() { QApplication::instance()->installEventFilter(this); }
    std::vector<QPointer<QWidget>> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Stores QPointers, so a window deleted before the check reads as null instead of
        // dangling.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            shown.emplace_back(static_cast<QWidget *>(watched));
        }
        return false;
    }
};

} // namespace

// Shows every tab, closes and reopens; every widget shown as a window in that time must be the
// controller's window, with an application icon set so the header shows one.
TEST(SettingsWindow, ShowsNoWidgetAsAWindowOfItsOwn)
{
    SettingsDesktop desktop;
    // with an icon to show in the header, as an installed program has
    QPixmap icon(24, 24);
    icon.fill(Qt::darkCyan);
    QApplication::setWindowIcon(QIcon(icon));
    SettingsWindowController controller(desktop.model(), nullptr);
    // Created after the controller but before its first show, so the settings window's own Show is
    // recorded too.
    const WindowShows shows;
    for (const Tab tab : SettingsWindowController::tabs()) {
        controller.show(tab);
    }
    controller.glass().close();
    SettingsDesktop::settle();
    controller.show();
    // Clears the icon again so later tests run without it.
    QApplication::setWindowIcon(QIcon());
    ASSERT_FALSE(shows.shown.empty());
    for (const QPointer<QWidget> &window : shows.shown) {
        // A deleted widget has no class to name, so the message says gone.
        EXPECT_EQ(window.data(), controller.glass().window()) << (window ? window->metaObject()->className() : "gone");
    }
}

// An undo note set on Rules must outlive a tab switch and a close, and Ctrl+Z in the reopened
// window must run it once and clear it.
TEST(SettingsWindow, KeepsItsUndoNoteAcrossTabsAndClosing)
{
    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show(Tab::rules);
    int undone = 0;
    // The callback counts its runs, so running twice or never shows in undone.
    controller.nav().undo().set(gantrix::UndoNote("Rule deleted", [&undone] {
        ++undone;
    }));
    controller.show(Tab::general);
    ASSERT_NE(controller.root()->undoLine().line(), nullptr);
    EXPECT_TRUE(controller.root()->undoLine().takesCommandZ());
    controller.glass().close();
    SettingsDesktop::settle();
    controller.show();
    ASSERT_NE(controller.root()->undoLine().line(), nullptr);
    // Ctrl+Z in the window runs the note's undo and the line goes
    QWidget *window = controller.glass().window();
    // Key clicks reach the window's shortcuts only once it is active, hence the wait.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    // Running the note also clears it from the navigation.
    EXPECT_FALSE(controller.nav().undo().note());
}

TEST(SettingsWindow, StepsThroughTheTabsByKeyboard)
{
    // stepped only reports the neighbour without moving: after stepped(1) gives Browsers,
    // stepped(-1) from General still wraps to About, and only setTab moves it.
    SettingsNav nav;
    EXPECT_EQ(nav.stepped(1), Tab::browsers);
    EXPECT_EQ(nav.stepped(-1), Tab::about);
    nav.setTab(Tab::about);
    EXPECT_EQ(nav.stepped(1), Tab::general);

    SettingsDesktop desktop;
    SettingsWindowController controller(desktop.model(), nullptr);
    controller.show(Tab::rules);
    QWidget *window = controller.glass().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Ctrl+PageDown steps from Rules to Other Links, Ctrl+PageUp back.
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(controller.nav().tab(), Tab::other);
    // the chip of the tab shown has the focus, so Tab leads into the tab
    EXPECT_EQ(QApplication::focusWidget(), controller.root()->chips().chip(3));
    QTest::keyClick(window, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(controller.nav().tab(), Tab::rules);
    EXPECT_EQ(QApplication::focusWidget(), controller.root()->chips().chip(2));
    // a Tab typed right after the switch, before the event loop has run once, already leads into the new tab
    QTest::keyClick(window, Qt::Key_Tab);
    // The Tab key is sent with no settle in between, so focus must already be set when the switch
    // returns.
    EXPECT_TRUE(controller.root()->content()->isAncestorOf(QApplication::focusWidget()));
}

// The status lists http, https and a third handler; the default browser is the http handler, then
// the https one, Brantle when both are this program, and none when neither is set.
TEST(SettingsWindow, ReportFieldsReadTheModel)
{
    const std::string self = "com.gantrix.Brantle";
    struct Case {
        const char *label;
        DefaultStatus status;
        std::string browser;
    };
    const std::vector<Case> cases{
        {"both web schemes: this program", {self, self, self}, "Brantle"},
        {"https elsewhere: that browser", {self, "org.mozilla.firefox", self}, "org.mozilla.firefox"},
        {"http comes first", {"org.chromium.Chromium", "org.mozilla.firefox", self}, "org.chromium.Chromium"},
        {"no handlers", {std::nullopt, std::nullopt, self}, "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The counts and flags map to the Rules, Browsers, Paused and Accessibility lines in that
        // order, so 0, 3, true and false read as 0, 3, yes and off.
        const auto fields = SettingsRoot::reportFields(c.status, 0, 3, true, false);
        EXPECT_EQ(fields,
            (std::vector<SettingsRoot::ReportField>{{"Default browser", c.browser},
                {"Rules", "0"},
                {"Browsers", "3"},
                {"Paused", "yes"},
                {"Accessibility", "off"}}));
    }

    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    // The desktop makes Firefox the http and https handler and has three browsers, so the report
    // from the model reads those.
    const auto fields = SettingsRoot::reportFields(m);
    EXPECT_EQ(fields.at(0), (SettingsRoot::ReportField{"Default browser", "org.mozilla.firefox"}));
    EXPECT_EQ(fields.at(1).second, std::to_string(m.settings().rules.size()));
    EXPECT_EQ(fields.at(2), (SettingsRoot::ReportField{"Browsers", "3"}));
    EXPECT_EQ(fields.at(3), (SettingsRoot::ReportField{"Paused", "no"}));
}

TEST(SettingsWindow, TheAboutTabsReportCarriesTheApplicationsLines)
{
    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    m.editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    SettingsNav nav;
    nav.setTab(Tab::about);
    // never shown: the about tab loads nothing from the web here
    SettingsRoot root(m, nullptr, nav);
    auto *about = qobject_cast<gantrix::AboutSettingsTab *>(root.content());
    ASSERT_NE(about, nullptr);
    // no privacy line of the application's own, even in a build that looks for no updates
    EXPECT_EQ(about->privacyText().toStdString(), gantrix::Copy::Settings::privacy(m.context().product()));
    // sendReport fills report(), which must then hold the program's lines, Paused included after
    // the edit above.
    about->sendReport();
    ASSERT_TRUE(about->report());
    const std::string report = about->report()->toStdString();
    for (const char *line :
        {"Default browser: org.mozilla.firefox", "Browsers: 3", "Paused: yes", "Accessibility: off"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
}
