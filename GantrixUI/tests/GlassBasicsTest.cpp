// Tests of the glass basics: backdrop layers, PillButton states, GlowSwitch and SectionLabel.
#include "GantrixUI/glass/GlassBasics.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/flow/ConfirmPieces.h"
#include "GantrixUI/flow/FlowShell.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassSlider.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "SeamTestSupport.h"
#include "testsupport/WaitUntil.h"

using namespace gantrix;

// Each case builds a Backdrop from the same accent pair and compares the whole layer set. Per the
// table, either the opaque flag or the offscreen flag raises both middle fractions to 1, and only
// offscreen clears the leading flag. The fourth value and the blend mode follow the scheme alone:
// 0.22 with SourceOver in light, and 0.30 with Screen in dark.
TEST(Backdrop, LayersFollowTransparencyOffscreenAndScheme)
{
    struct Case {
        const char *name;
        bool opaque;
        bool offscreen;
        ColorScheme scheme;
        Backdrop::Layers expected;
    };
    const Case cases[] = {
        {"live light",
            false,
            false,
            ColorScheme::light,
            {true, 0.86, 0.94, 0.22, QPainter::CompositionMode_SourceOver}},
        {"live dark", false, false, ColorScheme::dark, {true, 0.86, 0.94, 0.30, QPainter::CompositionMode_Screen}},
        {"reduce transparency",
            true,
            false,
            ColorScheme::light,
            {true, 1, 1, 0.22, QPainter::CompositionMode_SourceOver}},
        {"offscreen", false, true, ColorScheme::dark, {false, 1, 1, 0.30, QPainter::CompositionMode_Screen}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The brace order is accent, opaque, offscreen, scheme, which matches the order of the
        // Case fields.
        const Backdrop backdrop{Accent(AccentPair::brantle()), c.opaque, c.offscreen, c.scheme};
        EXPECT_EQ(backdrop.layers(), c.expected);
    }
}

TEST(PillButton, LookOfEachState)
{
    const auto light = ColorScheme::light;
    const PillButton::Style disabledProminent = PillButton::look(true, false, false, false, light);
    EXPECT_EQ(disabledProminent.opacity, 0.4);
    EXPECT_EQ(disabledProminent.shadowOpacity, 0) << "no glow when disabled";
    EXPECT_EQ(PillButton::look(true, false, true, false, light).shadowOpacity, 0.35);

    const PillButton::Style pressed = PillButton::look(false, true, true, false, light);
    EXPECT_EQ(pressed.fill, Surface::strong());
    EXPECT_EQ(pressed.opacity, 0.85);
    EXPECT_EQ(pressed.scale, 0.97);
    const PillButton::Style pressedReduced = PillButton::look(false, true, true, true, light);
    EXPECT_EQ(pressedReduced.scale, 1) << "no shrink under reduced motion";
    EXPECT_EQ(pressedReduced.opacity, 0.85) << "but it still fades";
    EXPECT_EQ(PillButton::look(false, false, true, false, light).fill, Surface::subtle());
}

// The hint is the label's advance rounded up plus 28 across, and the font height rounded up plus
// 12 down; a symbol adds another 16 + 6. For example, if "Open" advanced 30.3 points, the hint
// would be 31 + 28 = 59 wide, and 81 wide with the symbol.
TEST(PillButton, SizeAndDisabledPress)
{
    SeamTestSupport::ensureApplication();
    PillButton normal(QStringLiteral("Open"), false, false);
    PillButton large(QStringLiteral("Open"), true, true);
    // The expected widths are measured with the same font the small pill uses, so they hold
    // whatever font the platform supplies.
    const QFontMetricsF small(PillButton::labelFont(false));
    EXPECT_EQ(normal.sizeHint().width(),
        static_cast<int>(std::ceil(small.horizontalAdvance(QStringLiteral("Open")))) + 28);
    EXPECT_EQ(normal.sizeHint().height(), static_cast<int>(std::ceil(small.height())) + 12);
    EXPECT_GT(large.sizeHint().height(), normal.sizeHint().height());
    normal.setSymbol("ellipsis");
    EXPECT_EQ(normal.sizeHint().width(),
        static_cast<int>(std::ceil(small.horizontalAdvance(QStringLiteral("Open")))) + 16 + 6 + 28);

    // Qt's QAbstractButton::click does nothing on a disabled button. The pressProgress check also
    // proves that the disabled pill never starts its own press shrink.
    normal.resize(normal.sizeHint());
    normal.setEnabled(false);
    QSignalSpy clicked(&normal, &QAbstractButton::clicked);
    normal.click();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(normal.pressProgress(), 0);
}

// Clicks, Space and the accessibility interface must all agree on the checked state. The final
// block then checks the bare track geometry once labels are hidden.
TEST(GlowSwitch, FlipsByClickAndKeyAndReadsOnOff)
{
    SeamTestSupport::ensureApplication();
    QWidget host;
    auto *toggle = new GlowSwitch(QStringLiteral("Keep history"), &host);
    toggle->resize(toggle->sizeHint());
    // With its label showing, the hint must be at least 8 wider than the bare 38-wide track
    // measured at the end of the test.
    EXPECT_GE(toggle->sizeHint().width(), 38 + 8);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    // Running the queued events lets the click's repaint happen; offscreen, travel must then
    // already sit at its end.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(toggle->travel(), 1) << "offscreen draws the end state";

    toggle->setFocus();
    // Both press and release are sent because a Qt button toggles on the release of Space, so a
    // press alone would leave the state unchanged.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(toggle, &space);
    QApplication::sendEvent(toggle, &spaceUp);
    EXPECT_FALSE(toggle->isChecked());

    // The Value text reads "Off" or "On" from the current state and follows each later click.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Keep history"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Off"));
    toggle->click();
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_TRUE(accessible->state().checked);

    // The flag is set on the host, not the switch, so the switch must pick it up from its parent.
    // knobX(0) = 2.5 and knobX(1) = 38 - 17 - 2.5 = 18.5, which fits a 17-wide knob with a 2.5
    // inset at each end of the track.
    ViewEnv::setLabelsHidden(&host, true);
    EXPECT_EQ(toggle->sizeHint(), QSize(38, 22));
    EXPECT_DOUBLE_EQ(GlowSwitch::knobX(0), 2.5);
    EXPECT_DOUBLE_EQ(GlowSwitch::knobX(1), 38 - 17 - 2.5);
}

// A switch shows its value in the first frame it is drawn in, however it got there; only a change made while it is
// on screen travels (here with motion running as on a desktop).
TEST(GlowSwitch, ShowsItsValueAtOnceAndTravelsOnlyWhileShown)
{
    SeamTestSupport::ensureApplication();
    // Forcing motion on makes the on-screen click below animate instead of jumping. The override
    // is cleared with std::nullopt at the end so later tests see the default again.
    Motion::setStillOverride(false);
    // This shows the host and waits for its native window to exist and be exposed. It returns
    // whether that happened before waitUntil gave up.
    const auto onScreen = [](QWidget &host) {
        host.show();
        return testsupport::waitUntil([&host] {
            return host.windowHandle() != nullptr && host.windowHandle()->isExposed();
        });
    };
    struct Case {
        const char *name;
        std::function<void(QWidget &, GlowSwitch &)> before; // before its window is on screen
        bool on;
    };
    const Case cases[] = {
        {"built on",
            [](QWidget &, GlowSwitch &toggle) {
                toggle.setChecked(true);
            },
            true},
        {"turned on while its window was hidden",
            [&onScreen](QWidget &host, GlowSwitch &toggle) {
                ASSERT_TRUE(onScreen(host));
                host.hide();
                toggle.setChecked(true);
            },
            true},
        {"hidden in the middle of its travel",
            [&onScreen](QWidget &host, GlowSwitch &toggle) {
                ASSERT_TRUE(onScreen(host));
                toggle.click();
                // A travel below 1 right after the click proves the animation is still running
                // when the window is hidden.
                ASSERT_LT(toggle.travel(), 1);
                host.hide();
            },
            true},
        {"turned on as its window was being shown",
            [](QWidget &host, GlowSwitch &toggle) {
                host.show();
                toggle.setChecked(true);
            },
            true},
        {"turned on and off again before it showed",
            [](QWidget &, GlowSwitch &toggle) {
                toggle.setChecked(true);
                toggle.setChecked(false);
            },
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(80, 40);
        ViewEnv::setLabelsHidden(&host, true);
        auto *toggle = new GlowSwitch(QString(), &host);
        // 9 + 22 + 9 = 40, so the 22-tall track sits centred in the 40-tall host, and its middle
        // row is y = 20.
        toggle->setGeometry(20, 9, 38, 22);
        c.before(host, *toggle);
        host.show();
        // Whatever happened before, the first show must land travel exactly at 1 or 0 with no
        // animation left.
        EXPECT_DOUBLE_EQ(toggle->travel(), c.on ? 1 : 0);
        // the knob's middle is white at the end the value puts it, and not at the other end
        const QImage first = host.grab().toImage();
        const auto knobAt = [&first](double travel) {
            // This samples the knob's centre: x = 20 + knobX(travel) + 8.5 (half the 17-wide
            // knob), and y = 20, the track's middle. For travel 1 that gives x = 20 + 18.5 + 8.5 =
            // 47.
            return first.pixelColor(QPoint(static_cast<int>(20 + GlowSwitch::knobX(travel) + 8.5), 20));
        };
        EXPECT_EQ(knobAt(c.on ? 1 : 0), QColor(Qt::white));
        EXPECT_NE(knobAt(c.on ? 0 : 1), QColor(Qt::white));

        // a change on screen travels to its end
        ASSERT_TRUE(onScreen(host));
        // Now exposed, a click flips the value. Travel must still read the old end at once and
        // only later reach the new one, so the change animates.
        toggle->click();
        EXPECT_DOUBLE_EQ(toggle->travel(), c.on ? 1 : 0) << "the knob starts where it was";
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return toggle->travel() == (c.on ? 0 : 1);
        }));
    }
    Motion::setStillOverride(std::nullopt);
}

// The switch is exactly as tall as its track, so its focus ring and its glow fall outside it: the window around it
// draws them there, and only while they show.
TEST(GlowSwitch, RingAndGlowShowPastItsEdges)
{
    SeamTestSupport::ensureApplication();
    // the track at (31, 19), 38 x 22: one point above its straight top edge, and three below its bottom edge (past
    // the ring's two)
    const QPoint above(50, 18);
    const QPoint below(50, 43);
    struct Case {
        const char *name;
        bool on;
        bool focused;
        std::vector<std::pair<QPoint, bool>> drawn;
    };
    // Off draws nothing at either point. On lights the glow below the track; the point above is
    // not checked. Focused draws the ring above but nothing below, so the ring reaches less than
    // three points past the edge.
    const Case cases[] = {
        {"off", false, false, {{above, false}, {below, false}}},
        {"on", true, false, {{below, true}}},
        {"focused", false, true, {{above, true}, {below, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(100, 60);
        ViewEnv::setLabelsHidden(&host, true);
        auto *toggle = new GlowSwitch(QString(), &host);
        toggle->setGeometry(31, 19, 38, 22);
        toggle->setChecked(c.on);
        host.show();
        QApplication::processEvents();
        // a shown window hands the focus to its first control by itself
        if (c.focused) {
            toggle->setFocus();
        } else {
            toggle->clearFocus();
        }
        QApplication::processEvents();
        const QImage picture = host.grab().toImage();
        // (5, 5) is far from the switch, so it stands for the bare window background.
        const QColor background = picture.pixelColor(5, 5);
        for (const auto &[point, drawn] : c.drawn) {
            EXPECT_EQ(picture.pixelColor(point) != background, drawn) << point.x() << "," << point.y();
        }
    }
}

// A quiet pill's focus ring falls outside it; pressed, the pill shrinks to 0.97 and its ring with it.
TEST(PillButton, TheFocusRingFollowsThePress)
{
    SeamTestSupport::ensureApplication();
    QWidget host;
    host.resize(240, 60);
    // Reduced motion is switched off so the press really scales the pill to 0.97.
    ViewEnv::setReduceMotionOverride(&host, false);
    auto *pill = new PillButton(QStringLiteral("Open"), false, false, &host);
    pill->setGeometry(20, 17, 200, 26);
    host.show();
    QApplication::processEvents();
    pill->setFocus();
    QApplication::processEvents();
    // the ring's outer half at the middle of the left end; pressed, that end moves 3 points in
    const QPoint ring(19, 30);
    const auto drawn = [&host, ring] {
        const QImage picture = host.grab().toImage();
        return picture.pixelColor(ring) != picture.pixelColor(5, 5);
    };
    EXPECT_TRUE(drawn());
    QTest::mousePress(pill, Qt::LeftButton, {}, QPoint(100, 13));
    // The press must reach full progress at once; otherwise the grab would catch the pill part-way
    // through its shrink.
    ASSERT_EQ(pill->pressProgress(), 1);
    EXPECT_FALSE(drawn());
}

TEST(SectionLabel, UpperCasedHeading)
{
    SeamTestSupport::ensureApplication();
    SectionLabel label(QStringLiteral("Last links"));
    // The visible text is upper-cased, while the accessible name keeps the original "Last links".
    EXPECT_EQ(label.text(), QStringLiteral("LAST LINKS"));
    EXPECT_NEAR(label.font().letterSpacing(), 0.6, 1.0 / 64) << "Qt keeps spacing in 1/64 steps";
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Last links"));
}

// Eight kit controls are laid out, and every widget under the stage is checked.
TEST(KitControls, KeepTheDesktopsArrowAndOnlyPutBackShowsTheHand)
{
    SeamTestSupport::ensureApplication();
    QWidget stage;
    auto *column = new QVBoxLayout(&stage);
    column->addWidget(new PillButton(QStringLiteral("Done"), true, false));
    column->addWidget(new GlowSwitch(QStringLiteral("On")));
    column->addWidget(new ChipPicker(QStringLiteral("Size"),
        std::vector<QString>{QStringLiteral("Small"), QStringLiteral("Large")},
        Binding<QString>::held(QStringLiteral("Small")),
        std::function<QString(const QString &)>([](const QString &s) {
            return s;
        })));
    column->addWidget(new GlassSlider(QStringLiteral("Volume"),
        Binding<double>::held(0.5),
        {0, 1},
        0.25,
        QStringLiteral("50%"),
        true));
    column->addWidget(new RowIconButton("trash", QStringLiteral("Remove"), true, [] {}));
    column->addWidget(new DangerButton(QStringLiteral("Delete")));
    column->addWidget(new SettingsSwitch(QStringLiteral("Open at login"), std::nullopt, Binding<bool>::held(false)));
    column->addWidget(new ActionBar(
        {"3 items", "Run", true, true, std::nullopt, ActionBar::Note{"1 skipped", "Shows it", [] {}}, [] {}}));
    stage.show();
    int checked = 0;
    for (const QWidget *widget : stage.findChildren<QWidget *>()) {
        SCOPED_TRACE(widget->metaObject()->className());
        // Qt sets WA_SetCursor whenever a widget sets its own cursor, so false here means each
        // widget inherits the desktop's arrow.
        EXPECT_FALSE(widget->testAttribute(Qt::WA_SetCursor));
        ++checked;
    }
    // There are more than 8 widgets because the eight added controls also hold child widgets, so
    // the loop reaches into them as well.
    EXPECT_GT(checked, 8);

    // the way back's Put Back is a link the pointer shows as one
    WayBack back([] {});
    // This takes the first button found inside the WayBack and requires the pointing-hand cursor
    // on it.
    const auto *putBack = back.findChild<QAbstractButton *>();
    ASSERT_NE(putBack, nullptr);
    EXPECT_EQ(putBack->cursor().shape(), Qt::PointingHandCursor);
}

// The glow is part of the button and the switch: it goes with a pill's press, and with a switch's knob, on and off.
TEST(KitGlows, FollowThePressAndTheSwitch)
{
    SeamTestSupport::ensureApplication();
    QWidget host;
    host.resize(260, 140);
    ViewEnv::setReduceMotionOverride(&host, false);
    auto *pill = new PillButton(QStringLiteral("Make Default"), true, false, &host);
    pill->setGeometry(30, 20, 200, 28);
    auto *toggle = new GlowSwitch(QStringLiteral("Pause"), &host);
    ViewEnv::setLabelsHidden(toggle, true);
    toggle->setGeometry(110, 90, 38, 22);
    host.show();
    QApplication::processEvents();
    // This sums the absolute channel differences from the background at (5, 5). For example, (10,
    // 12, 14) against (8, 8, 8) gives 2 + 4 + 6 = 12.
    const auto distanceAt = [&host](QPoint point) {
        const QImage picture = host.grab().toImage();
        const QColor a = picture.pixelColor(point);
        const QColor b = picture.pixelColor(5, 5);
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };

    // 3 points under the capsule: the glow, fainter and smaller while pressed
    const QPoint underPill(130, 20 + 28 + 3);
    const int atRest = distanceAt(underPill);
    // The glow at rest must stand more than 8 away from the background; otherwise the comparisons
    // below would prove nothing.
    ASSERT_GT(atRest, 8);
    QTest::mousePress(pill, Qt::LeftButton, {}, QPoint(100, 14));
    ASSERT_EQ(pill->pressProgress(), 1);
    EXPECT_LT(distanceAt(underPill), atRest);
    QTest::mouseRelease(pill, Qt::LeftButton, {}, QPoint(100, 14));
    // On release, the glow must return exactly to its resting value, with no trace of the press
    // left.
    EXPECT_EQ(distanceAt(underPill), atRest);

    // 3 points under the track, outside the switch: lit when Space turns it on, gone when Space turns it off
    const QPoint underTrack(129, 90 + 22 + 3);
    const int off = distanceAt(underTrack);
    toggle->setFocus();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // Each Space toggles the switch, and the queued repaint runs before sampling. On must
        // clear the off value by more than 8, and off must match it exactly.
        QTest::keyClick(toggle, Qt::Key_Space);
        QApplication::processEvents();
        ASSERT_EQ(toggle->isChecked(), on);
        EXPECT_EQ(toggle->travel(), on ? 1 : 0);
        if (on) {
            EXPECT_GT(distanceAt(underTrack), off + 8);
        } else {
            EXPECT_EQ(distanceAt(underTrack), off);
        }
    }
}
