// What a screen reader reads of the widget: its window, the state and its detail, and the pause or resume button,
// whose press does what its click does.
#include "BrantleWidget/WidgetAccess.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>

#include "BrantleWidget/BrantleWidgetView.h"
#include "BrantleWidget/tests/WidgetTestSupport.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;

namespace
{

// The role and name one accessible child reports.
struct Read {
    QAccessible::Role role;
    std::string name;
};

// Reads the element's direct children in index order.
std::vector<Read> children(QAccessibleInterface *element)
{
    std::vector<Read> read;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface *child = element->child(i);
        read.push_back({child->role(), child->text(QAccessible::Name).toStdString()});
    }
    return read;
}

} // namespace

TEST(WidgetAccess, TheFaceReadsItsTextsAndItsButtonPresses)
{
    test::ensureApplication();
    struct Case {
        BrantleWidget::Family family;
        WidgetState state;
        std::vector<std::string> names;
        std::string opens;
    };
    // Names are listed in child order: title, detail and, on medium, the link label. opens is the
    // URL the button's press must request, or empty where no button is drawn.
    const Case cases[] = {
        {BrantleWidget::Family::medium,
            {false, false, "Firefox", 2, "K"},
            {"On", "Not the default browser.", "Pause"},
            "brantle://pause?key=K"},
        {BrantleWidget::Family::medium,
            {true, true, "Firefox", 2, "K"},
            {"Paused", "Every link goes straight to Firefox.", "Resume"},
            "brantle://resume?key=K"},
        // the small widget draws no button
        {BrantleWidget::Family::small, {false, true, "Firefox", 2, "K"}, {"On", "2 rules, then Firefox."}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.front() + " " + std::to_string(c.names.size()));
        BrantleWidgetView view(c.family);
        view.setWindowTitle(QStringLiteral("Brantle"));
        // The entry's first member is left default; only the state matters to the face.
        view.showEntry({{}, c.state});
        QStringList opens;
        QObject::connect(&view, &BrantleWidgetView::openRequested, &view, [&opens](const QString &url) {
            opens << url;
        });

        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&view);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Brantle"));
        // The view is the window, and its only accessible child is the face.
        ASSERT_EQ(window->childCount(), 1);
        // the face opens Settings: a link to a screen reader, pressed as a click on it
        QAccessibleInterface *face = window->child(0);
        EXPECT_EQ(face->role(), QAccessible::Link);
        ASSERT_NE(face->actionInterface(), nullptr);
        EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        const std::vector<Read> read = children(face);
        ASSERT_EQ(read.size(), c.names.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].name, c.names[i]);
            // Index 2 is the button; the two children before it are static text.
            EXPECT_EQ(read[i].role, i == 2 ? QAccessible::Button : QAccessible::StaticText);
        }
        if (!c.opens.empty()) {
            QAccessibleInterface *button = window->child(0)->child(2);
            ASSERT_NE(button->actionInterface(), nullptr);
            // Pressing through the action interface must emit openRequested exactly once, with the
            // action URL for the state.
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(opens, QStringList{QString::fromStdString(c.opens)});
        }
    }
}

TEST(WidgetAccess, TheElementWithTheFocusReadsFocused)
{
    test::ensureApplication();
    // the window takes the keys: its button holds them, or the face itself where none is drawn
    struct Case {
        BrantleWidget::Family family;
        bool faceFocused;
        bool buttonFocused;
    };
    // On medium the button holds the keys and the face does not; on small, with no button, the
    // face is both focusable and focused.
    const Case cases[] = {
        {BrantleWidget::Family::medium, false, true},
        {BrantleWidget::Family::small, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faceFocused ? "small" : "medium");
        BrantleWidgetView view(c.family);
        view.setWindowTitle(QStringLiteral("Brantle"));
        view.showEntry({{}, {false, true, "Firefox", 2, "K"}});
        view.show();
        view.activateWindow();
        // The focus arrives asynchronously after activateWindow, so the test waits for it before
        // reading states.
        ASSERT_TRUE(testsupport::waitUntil([&view] {
            return view.hasFocus();
        }));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&view)->child(0);
        EXPECT_EQ(face->state().focusable, c.faceFocused);
        EXPECT_EQ(face->state().focused, c.faceFocused);
        QAccessibleInterface *button = face->childCount() > 2 ? face->child(2) : nullptr;
        EXPECT_EQ(button != nullptr && button->state().focused, c.buttonFocused);
        // The window element itself never reads focused; the focus is told on the element inside
        // it.
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(&view)->state().focused);
    }
}

TEST(WidgetAccess, AWindowTellsOnlyTheActivationsTheDesktopMade)
{
    // the toolkit hears the window activated as another program takes the keys, and left before it was activated
    struct Case {
        const char *what;
        bool activated;
        std::optional<bool> holdsKeys;
        bool toldActive;
        bool told;
    };
    // Each case gives the activation, whether the window system says the keys are in the window
    // (nullopt when it cannot say), and whether the window was already told active. The last field
    // is the expected answer.
    const Case cases[] = {
        {"activated, the keys in it", true, true, false, true},
        {"activated, the keys elsewhere", true, false, false, false},
        {"activated where nobody can ask", true, std::nullopt, false, true},
        {"activated again, the keys never left", true, true, true, false},
        {"left, told active", false, false, true, true},
        {"left, never told active", false, false, false, false},
        {"left, the keys still in it", false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments go in the order activated, holdsKeys, toldActive, the same order in which
        // WidgetApplication::notify passes them.
        EXPECT_EQ(WidgetAccess::desktopMade(c.activated, c.holdsKeys, c.toldActive), c.told);
    }
}
