// The tray icon: its glyph and tooltip for each state, the click that opens and closes the panel, and the
// visibility written back to the settings.
#include "Brantle/tray/StatusController.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPainter>
#include <QTest>

#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "Brantle/tray/PanelView.h"
#include "GantrixKit/Contrast.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "Platform/StatusNotifierItem.h"
#include "testsupport/QtApplication.h"

using namespace brantle;
using brantle::test::ModelFixture;
using Mark = gantrix::StatusGlyph::Mark;

namespace
{

// The table covers all four combinations of the two flags: whenever Brantle isn't the default, the
// attention mark and the longer tooltip win over paused, and only the default, unpaused state has
// no mark at all.
TEST(StatusIcon, NotBeingTheDefaultWinsOverBeingPaused)
{
    struct Case {
        bool paused;
        bool isDefault;
        std::optional<Mark> mark;
        const char *tooltip;
    };
    const Case cases[] = {
        {false, false, Mark::attention, "Brantle isn't your default browser"},
        {true, false, Mark::attention, "Brantle isn't your default browser"},
        {true, true, Mark::paused, "Brantle"},
        {false, true, std::nullopt, "Brantle"},
    };
    for (const Case &c : cases) {
        // The trace label is the two flags as digits, e.g. "10" for paused but not default, so a
        // failing row can be told apart.
        SCOPED_TRACE(std::to_string(c.paused) + std::to_string(c.isDefault));
        const auto state = StatusController::iconState(c.paused, c.isDefault, "Brantle");
        EXPECT_EQ(state.mark, c.mark);
        EXPECT_EQ(state.tooltip, c.tooltip);
    }
}

TEST(StatusIcon, TheForkScalesWithItsSide)
{
    // probes in the glyph's 18 units: on the stem, on each branch's tip, and clear beside the stem and between
    // the branches' tips
    struct Probe {
        double x;
        double y;
        bool inked;
    };
    // Coordinates are in the glyph's 18-unit grid; the first four must be inked, the last three
    // clear.
    const Probe probes[] = {{8, 13, true},
        {8, 16, true},
        {4.6, 2.6, true},
        {13.4, 2.6, true},
        {2, 12, false},
        {12, 14, false},
        {9, 2, false}};
    for (const int side : {16, 18, 36}) {
        SCOPED_TRACE(side);
        const QImage image = StatusController::icon(side).image;
        ASSERT_EQ(image.size(), QSize(side, side));
        // u turns grid units into pixels: at side 36 u is 2, so the stem probe (8, 13) reads pixel
        // (16, 26); at side 16 u is about 0.889, and the cast truncates (8, 13) to (7, 11).
        const double u = side / 18.0;
        for (const Probe &p : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            const int alpha = qAlpha(image.pixel(static_cast<int>(p.x * u), static_cast<int>(p.y * u)));
            // An alpha above 128 counts as inked, so an antialiased edge pixel falls on whichever
            // side it mostly covers; the streamed alpha shows the real value on failure.
            EXPECT_EQ(alpha > 128, p.inked) << alpha;
        }
    }
}

TEST(StatusIcon, TheGlyphIsWhiteOnTheDarkTopBarsElseInTheTextColour)
{
    const QColor text(Qt::darkBlue);
    // Both "ubuntu:GNOME" and plain "GNOME" are expected to give white, while KDE, Cinnamon and an
    // empty desktop keep the text colour.
    EXPECT_EQ(StatusController::trayInk("ubuntu:GNOME", text), QColor(Qt::white));
    EXPECT_EQ(StatusController::trayInk("GNOME", text), QColor(Qt::white));
    EXPECT_EQ(StatusController::trayInk("KDE", text), text);
    EXPECT_EQ(StatusController::trayInk("X-Cinnamon", text), text);
    EXPECT_EQ(StatusController::trayInk("", text), text);
    // the tray gets the glyph at its sizes, drawn in that colour (the stem's middle, wholly covered from 22 up)
    testsupport::ensureApplication();
    const QIcon icon = StatusController::trayIcon(std::nullopt, text);
    for (const int side : {22, 24, 32}) {
        SCOPED_TRACE(side);
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        // Integer arithmetic maps the stem point (8, 13) onto each size: at 22 it gives (9, 15),
        // at 32 it gives (14, 23).
        const QColor stem = image.pixelColor(8 * side / 18, 13 * side / 18);
        EXPECT_EQ(stem.alpha(), 255);
        // rgb() drops the alpha, so this compares only the colour once full opacity has been
        // checked.
        EXPECT_EQ(stem.rgb(), text.rgb());
    }
    // At 16 only the pixmap size is checked, since the stem covers whole pixels only from 22 up.
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

TEST(StatusIcon, AHostThatDrawsSymbolicIconsAsTheyAreGetsLightPixmapsOnly)
{
    const QColor text(Qt::darkBlue);
    using Look = StatusController::TrayLook;
    struct Case {
        const char *desktop;
        const char *host;
        Look look;
    };
    // Only the waybar rows turn the second field of TrayLook off; GNOME keeps the white ink that
    // trayInk gives it, and sway with no host name falls back to the text colour with the field
    // on, as KDE does.
    const Case cases[] = {
        {"sway", "waybar", Look{Qt::white, false}},
        {"Hyprland", "waybar", Look{Qt::white, false}},
        {"KDE", "plasmashell", Look{text, true}},
        {"GNOME", "gnome-shell", Look{Qt::white, true}},
        {"sway", "", Look{text, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " / " + c.host);
        // The host goes in as a QString, while the desktop stays a C string.
        EXPECT_EQ(StatusController::trayLook(c.desktop, QString::fromLatin1(c.host), text), c.look);
    }
}

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    // Masking with 0xFFFFFF clears the alpha byte of the QRgb, leaving the 24-bit colour that the
    // ratio takes.
    return gantrix::Contrast::ratio(a.rgb() & 0xFFFFFFu, b.rgb() & 0xFFFFFFu);
}

TEST(StatusIcon, TheTrayGlyphStandsOutOnDarkAndLightPanels)
{
    testsupport::ensureApplication();
    struct Case {
        const char *desktop;
        QColor text; ///< the desktop's text colour
        QColor panel;
    };
    // The panels run from black through mid-grey to near white, each with its theme's text colour,
    // including pairs where ink and panel match, such as white text on a white panel.
    const Case cases[] = {
        {"tint2, light theme, its default black panel", Qt::black, QColor(0x00, 0x00, 0x00)},
        {"light theme, dark grey panel", Qt::black, QColor(0x2b, 0x2b, 0x2b)},
        {"light theme, light panel", Qt::black, QColor(0xf0, 0xf0, 0xf0)},
        {"dark theme, white panel", Qt::white, QColor(0xff, 0xff, 0xff)},
        {"dark theme, dark panel", Qt::white, QColor(0x20, 0x20, 0x20)},
        {"mid-grey panel", Qt::black, QColor(0x80, 0x80, 0x80)},
        {"GNOME with a light top bar extension", Qt::black, QColor(0xfa, 0xfa, 0xfa)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop);
        // Only the GNOME row passes a GNOME desktop, so its ink is white even over a near-white
        // bar; every other row passes an empty desktop and gets the text colour.
        const std::string desktop = std::string(c.desktop).starts_with("GNOME") ? "GNOME" : "";
        // Each panel is checked both with no mark and with the paused mark.
        for (const std::optional<Mark> mark : {std::optional<Mark>(), std::optional<Mark>(Mark::paused)}) {
            const QIcon icon = StatusController::trayIcon(mark, StatusController::trayInk(desktop, c.text));
            for (const int side : {16, 22, 32}) {
                SCOPED_TRACE(side);
                // The bare glyph from icon(side) gives the count of pixels the user should be able
                // to see, whatever the mark and the ink.
                const QImage glyph = StatusController::icon(side).image;
                int inked = 0;
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        inked += qAlpha(glyph.pixel(x, y)) > 128 ? 1 : 0;
                    }
                }
                // the icon as the tray shows it, over its panel
                QImage shown(side, side, QImage::Format_RGB32);
                // RGB32 has no alpha, so the pixmap is composited onto an opaque panel fill, the
                // way the tray shows it.
                shown.fill(c.panel);
                QPainter painter(&shown);
                painter.drawPixmap(0, 0, icon.pixmap(QSize(side, side)));
                painter.end();
                int standOut = 0;
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        // A pixel stands out when its WCAG contrast with the panel is at least
                        // 3:1.
                        standOut += contrast(shown.pixelColor(x, y), c.panel) >= 3.0 ? 1 : 0;
                    }
                }
                // Only the counts are compared, not the positions, so it doesn't matter which
                // pixels carry the contrast.
                EXPECT_GE(standOut, inked) << "of " << inked << " glyph pixels";
            }
        }
    }
}

// A model on a fake desktop where another browser holds web links; handler changes are recorded and applied.
class StatusOnModel : public ::testing::Test
{
protected:
    StatusOnModel()
    {
        // Both apps are registered first, then Fast Browser is given http and https, so the
        // controller starts out not being the default.
        fx.addApp(ModelFixture::selfID, "Brantle");
        fx.addApp("org.example.Fast", "Fast Browser");
        hand("org.example.Fast.desktop");
        model = &fx.makeModel({}, apptest::recordingCalls(calls, fx));
        // The activation callback records whether the panel was still shown when Settings was
        // asked for; it reads status through this, so it must not run before status is assigned.
        status = std::make_unique<StatusController>(*model, [this](const platform::Activation &) {
            settingsAsked.push_back(status->panel().isShown());
        });
    }

    // The whole defaults map is replaced, so both schemes always point at the same app.
    void hand(const std::string &app) { fx.registry.defaults = {{"http", app}, {"https", app}}; }

    ModelFixture fx;
    std::shared_ptr<apptest::Calls> calls = std::make_shared<apptest::Calls>();
    BrantleModel *model = nullptr;
    std::unique_ptr<StatusController> status;
    std::vector<bool> settingsAsked;
};

TEST_F(StatusOnModel, TheIconFollowsPauseAndTheDefaultRole)
{
    // At construction, with Fast Browser holding web links, the attention mark is already shown.
    EXPECT_EQ(status->shownState().mark, Mark::attention);
    EXPECT_EQ(status->toolTip().toStdString(), "Brantle isn't your default browser");
    hand("com.gantrix.Brantle.desktop");
    // The registry change reaches the icon through refreshDefaultStatus.
    model->role().refreshDefaultStatus();
    EXPECT_EQ(status->shownState().mark, std::nullopt);
    EXPECT_EQ(status->toolTip().toStdString(), "Brantle");
    // Pausing through editSettings updates the mark with no further call.
    model->editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    EXPECT_EQ(status->shownState().mark, Mark::paused);
    EXPECT_EQ(status->toolTip().toStdString(), "Brantle");
}

TEST_F(StatusOnModel, TheTrayHostsTooltipIsTheStatesOneLine)
{
    // The test needs a real session bus; without one it fails rather than skipping.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    status->setVisible(true);
    // what a tray host reads, over a connection of its own: the tooltip's title and the text under it
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tooltip-host"));
    const auto tooltip = [this, &host] {
        QDBusMessage get = QDBusMessage::createMethodCall(status->item().serviceName(),
            platform::StatusNotifierItem::objectPath(),
            QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        // Properties.Get takes the interface name and then the property name.
        get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")});
        QDBusPendingCall call = host.asyncCall(get);
        EXPECT_TRUE(test::waitUntil([&call] {
            return call.isFinished();
        }));
        const QDBusMessage reply = call.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The single reply argument is a variant wrapping the ToolTip structure: icon name, an
        // array of (width, height, bytes) pixmaps, title, text.
        const QDBusArgument tip = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        QString icon;
        QString title;
        QString text;
        tip.beginStructure();
        tip >> icon;
        tip.beginArray();
        // The pixmaps are read only to step past them to the title and text.
        while (!tip.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray pixels;
            tip.beginStructure();
            tip >> width >> height >> pixels;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        return std::pair(title.toStdString(), text.toStdString());
    };
    struct Case {
        bool isDefault;
        bool paused;
        std::string title;
    };
    const Case cases[] = {
        {false, false, "Brantle isn't your default browser"},
        {false, true, "Brantle isn't your default browser"},
        {true, true, "Brantle"},
        {true, false, "Brantle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.isDefault ? "default" : "not default") + (c.paused ? ", paused" : ""));
        // Each row sets both the default and the paused state before reading, so no row depends on
        // the one before it.
        hand(c.isDefault ? "com.gantrix.Brantle.desktop" : "org.example.Fast.desktop");
        model->role().refreshDefaultStatus();
        model->editSettings([&c](BrantleSettings &settings) {
            settings.paused = c.paused;
        });
        // The text under the title must be empty.
        EXPECT_EQ(tooltip(), std::pair(c.title, std::string())) << "one line, nothing under it";
    }
    status->setVisible(false);
    // Hiding the item and dropping the named connection leaves the bus as it was for later tests.
    QDBusConnection::disconnectFromBus(QStringLiteral("tooltip-host"));
}

TEST_F(StatusOnModel, AClickReadsTheHandlersAfreshBeforeOpeningAndOnlyClosesWhenOpen)
{
    // another program takes web links back behind the model's back
    hand("com.gantrix.Brantle.desktop");
    // No refresh has run, so the model still holds the stale, not-default status.
    EXPECT_FALSE(model->status().isBrantle());
    // Toggling a closed panel reads the handlers again before opening, which is why isBrantle
    // turns true here.
    status->toggle();
    EXPECT_TRUE(status->panel().isShown());
    EXPECT_TRUE(model->status().isBrantle());
    EXPECT_EQ(status->panelShown(), 1);

    // The handlers change again, but the closing toggle mustn't read them, so isBrantle stays
    // true.
    hand("org.example.Fast.desktop");
    status->toggle();
    EXPECT_FALSE(status->panel().isShown());
    // closing read nothing
    EXPECT_TRUE(model->status().isBrantle());
}

TEST_F(StatusOnModel, SettingsFromThePanelComeForwardAndThePanelCloses)
{
    status->showPanel();
    ASSERT_TRUE(status->panel().isShown());
    // The click calls the activation callback, which records true because the panel is still shown
    // at that moment; the panel is closed only afterwards.
    status->panelView().settingsButton()->click();
    // asked while the panel that got the click is still there to vouch for it
    EXPECT_EQ(settingsAsked, std::vector<bool>{true});
    EXPECT_FALSE(status->panel().isShown());

    // Ctrl+, as in the program's other windows: with Settings closed, the panel may be the only one there is
    status->showPanel();
    QWidget *panel = status->panel().panel();
    // The panel must be the active window for the key click to reach its shortcut.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsAsked, (std::vector<bool>{true, true}));
}

TEST_F(StatusOnModel, HidingTheIconIsWrittenToTheSettingsOnce)
{
    int written = 0;
    // Each settingsChanged signal counts as one write.
    QObject::connect(model, &BrantleModel::settingsChanged, [&] {
        ++written;
    });
    // the shell shows the item as the settings say: nothing to write
    status->setVisible(true);
    EXPECT_EQ(written, 0);
    // Hiding through the controller turns off showIcon and writes once.
    status->setVisible(false);
    EXPECT_FALSE(model->settings().showIcon);
    EXPECT_EQ(written, 1);
    // the shell then sets the same value from the settings: the round trip ends here
    status->setVisible(false);
    EXPECT_EQ(written, 1);
}

} // namespace
