// Renders every piece of the interface kit in its named states, light and dark, to
// <out>/<piece>-<state>-<light|dark>.png, and fails when a render is empty or has the wrong size.
#include "GantrixUI/gallery/Gallery.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "BuildPaths.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/LoopLayerView.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/PanelMotion.h"
#include "GantrixUI/tests/PanelFrames.h"

using namespace gantrix;
using gallery::Render;
using gallery::Stage;

namespace
{

/// What a panel holds: its words and its button, a child of its own as in the kit's panels.
class DemoContent final : public QWidget
{
protected:
    // Reads the environment on every paint, so the scheme and accent come from the nearest
    // ancestor that set them, here the DemoPanel parent. It draws a title at the top, a body of at
    // most two lines below it and an accent capsule button in the bottom-right corner.
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.setPen(Ink::primary().resolve(env.colorScheme));
        painter.setFont(Font::system15Semibold());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Brantle"));
        painter.setPen(Ink::secondary().resolve(env.colorScheme));
        // The body starts 26 px down, below the title, and anything past its second line is
        // elided.
        Look::ElidedText::paint(painter,
            area.adjusted(0, 26, 0, 0),
            QStringLiteral("Links open where your rules send them. This panel grows from the middle of its top edge."),
            Font::plain13(),
            2);
        // Anchored to the bottom-right: inside the panel the content is 208 by 92, so the button
        // sits at (118, 66), 90 by 26.
        const QRectF button(area.right() - 90, area.bottom() - 26, 90, 26);
        Look::fillAccent(painter, Look::capsule(button), env.accent, env.colorScheme);
        painter.setPen(Ink::onAccent().resolve(env.colorScheme));
        painter.setFont(Font::system13Semibold());
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("Open"));
    }
};

/// A floating panel as the kit's panels draw it: a card holding its content, which follows its entrance and exit
/// whole.
class DemoPanel final : public QWidget
{
public:
    // The scheme and accent are stored on the panel itself; the content child added next has no
    // overrides of its own and inherits both when ViewEnv::of walks up from it.
    explicit DemoPanel(ColorScheme scheme)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // With a translucent background, the pixels outside the rounded card, where only the
        // shadow is painted, stay see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(280, 150);
        ViewEnv::setColorScheme(this, scheme);
        ViewEnv::setAccent(this, Accent(AccentPair::brantle()));
        auto *content = new DemoContent;
        content->setParent(this);
        // Worked geometry: the card of a 280 by 150 panel is (12, 8, 256, 126); inset by 24, 18,
        // 24 and 16 it gives the content rect (36, 26, 208, 92).
        content->setGeometry(card().adjusted(Space::s24, Space::s18, -Space::s24, -Space::s16).toRect());
    }

protected:
    // The order matters: the shadow is painted first so the card covers its inner part, then the
    // vertical windowTop-to-windowBottom fill, then the stroke drawn inside the card's edge on top
    // of the fill.
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = this->card();
        Look::paintShadow(painter, card, Radius::r24, softShadow(Surface::shadow().resolve(env.colorScheme)));
        const QPainterPath shape = Look::continuousRoundedRect(card, Radius::r24);
        QLinearGradient fill(card.topLeft(), card.bottomLeft());
        fill.setColorAt(0, Surface::windowTop().resolve(env.colorScheme));
        fill.setColorAt(1, Surface::windowBottom().resolve(env.colorScheme));
        painter.fillPath(shape, fill);
        Look::strokeInside(painter, card, Radius::r24, 1, Surface::cardStroke().resolve(env.colorScheme));
    }

private:
    // The inset leaves 12 px at each side, 8 above and 16 below, room for the soft shadow, which
    // is shifted 2 px down.
    QRectF card() const { return QRectF(rect()).adjusted(12, 8, -12, -16); }
};

// Lays out the token sheet in bands: ink swatches under a heading at y 30, surfaces at y 130,
// accents at y 230 and font samples from y 320, all resolved for the given scheme.
void paintTokens(QPainter &painter, ColorScheme scheme)
{
    // The 60 px wide label box starts 12 px left of the 36 px swatch, so both are centred on x +
    // 18.
    const auto swatch = [&](double x, double y, const QString &name, const QColor &color) {
        const QRectF box(x, y, 36, 36);
        painter.fillPath(Look::continuousRoundedRect(box, Radius::r8), color);
        Look::strokeInside(painter, box, Radius::r8, 1, Surface::hairline().resolve(scheme));
        painter.setPen(Ink::secondary().resolve(scheme));
        painter.setFont(Font::plain11_5());
        painter.drawText(QRectF(x - 12, y + 40, 60, 16), Qt::AlignHCenter | Qt::AlignTop, name);
    };
    // Holds pointers to the accessors' colours so each is resolved for the scheme at draw time.
    const std::vector<std::pair<QString, const DynamicColor *>> inks{
        {QStringLiteral("primary"), &Ink::primary()},
        {QStringLiteral("secondary"), &Ink::secondary()},
        {QStringLiteral("tertiary"), &Ink::tertiary()},
        {QStringLiteral("onAccent"), &Ink::onAccent()},
        {QStringLiteral("danger"), &Ink::danger()},
    };
    const std::vector<std::pair<QString, const DynamicColor *>> surfaces{
        {QStringLiteral("card"), &Surface::card()},
        {QStringLiteral("stroke"), &Surface::cardStroke()},
        {QStringLiteral("hairline"), &Surface::hairline()},
        {QStringLiteral("subtle"), &Surface::subtle()},
        {QStringLiteral("raised"), &Surface::raised()},
        {QStringLiteral("strong"), &Surface::strong()},
        {QStringLiteral("edgeLight"), &Surface::edgeLight()},
        {QStringLiteral("shadow"), &Surface::shadow()},
    };
    painter.setPen(Ink::primary().resolve(scheme));
    painter.setFont(Font::system13Semibold());
    painter.drawText(QPointF(24, 30), QStringLiteral("Ink"));
    double x = 24;
    // A 64 px step places the five inks from x 24 to 316 and the eight surfaces from x 24 to 508,
    // inside the 600 px sheet.
    for (const auto &[name, color] : inks) {
        swatch(x, 42, name, color->resolve(scheme));
        x += 64;
    }
    painter.setPen(Ink::primary().resolve(scheme));
    painter.setFont(Font::system13Semibold());
    painter.drawText(QPointF(24, 130), QStringLiteral("Surface"));
    x = 24;
    for (const auto &[name, color] : surfaces) {
        swatch(x, 142, name, color->resolve(scheme));
        x += 64;
    }
    painter.setPen(Ink::primary().resolve(scheme));
    painter.setFont(Font::system13Semibold());
    painter.drawText(QPointF(24, 230), QStringLiteral("Accents"));
    x = 24;
    // One 36 px square per entry of the accent table, 42 px apart, each filled with that pair's
    // accent.
    for (const AccentPair &pair : AccentPair::table()) {
        const QRectF box(x, 242, 36, 36);
        Look::fillAccent(painter, Look::continuousRoundedRect(box, Radius::r8), Accent(pair), scheme);
        x += 42;
    }
    // Keeps a reference to each font, so a row costs no copy of the QFont.
    struct FontRow {
        const QFont &font;
        const char *name;
    };
    const std::vector<FontRow> fonts{
        {Font::rounded26Bold(), "rounded26Bold"},
        {Font::rounded15Semibold(), "rounded15Semibold"},
        {Font::system15Semibold(), "system15Semibold"},
        {Font::system13Semibold(), "system13Semibold"},
        {Font::system12Medium(), "system12Medium"},
        {Font::system11Semibold(), "system11Semibold"},
        {Font::plain13(), "plain13"},
        {Font::plain11_5(), "plain11_5"},
    };
    double y = 320;
    painter.setPen(Ink::primary().resolve(scheme));
    for (const FontRow &row : fonts) {
        painter.setFont(row.font);
        painter.drawText(QPointF(24, y), QStringLiteral("%1  Open links").arg(QLatin1String(row.name)));
        // The next baseline moves down by the font's drawn size plus 10; Font::pixelSize also
        // covers fractional sizes, so a 13 px font advances 23.
        y += Font::pixelSize(row.font) + 10;
    }
}

// Shows four cards, one per corner radius, 130 px apart (110 wide plus a 20 px gap), so they span
// x 24 to 524, followed by accent, danger and elided-text samples.
void paintShapes(QPainter &painter, ColorScheme scheme)
{
    const Accent accent(AccentPair::brantle());
    double x = 24;
    for (const double radius : {Radius::r8, Radius::r14, Radius::r18, Radius::r24}) {
        const QRectF card(x, 30, 110, 90);
        Look::paintShadow(painter, card, radius, softShadow(Surface::shadow().resolve(scheme)));
        painter.fillPath(Look::continuousRoundedRect(card, radius), Surface::card().resolve(scheme));
        Look::strokeInside(painter, card, radius, 1, Surface::cardStroke().resolve(scheme));
        painter.setPen(Ink::secondary().resolve(scheme));
        painter.setFont(Font::plain11_5());
        painter.drawText(card, Qt::AlignCenter, QStringLiteral("radius %1").arg(radius));
        x += 130;
    }
    const QRectF glowing(24, 160, 150, 44);
    // A radius of 22, half the 44 px height, makes the glow and the stroke follow the capsule's
    // round ends.
    Look::paintShadow(painter, glowing, 22, glow(accent.top.resolve(scheme)));
    Look::fillAccent(painter, Look::capsule(glowing), accent, scheme);
    Look::strokeInside(painter, glowing, 22, 1, Surface::edgeLight().resolve(scheme));
    painter.setPen(Ink::onAccent().resolve(scheme));
    painter.setFont(Font::system13Semibold());
    painter.drawText(glowing, Qt::AlignCenter, QStringLiteral("Accent glow"));

    const QRectF danger(200, 160, 150, 44);
    painter.fillPath(Look::capsule(danger), Ink::danger().resolve(scheme));
    painter.setPen(Surface::dangerLabel().resolve(scheme));
    painter.drawText(danger, Qt::AlignCenter, QStringLiteral("Remove"));

    // The 16 px icon set 14 px in from a 44 px tall border is vertically centred (14 + 16 + 14);
    // the text rect is shifted 26 px right to clear it.
    const QRectF border(376, 160, 150, 44);
    Look::strokeInside(painter, border, 22, 1.5, Ink::danger().resolve(scheme));
    Symbol::paint(painter,
        QRectF(border.left() + 14, border.top() + 14, 16, 16),
        "exclamationmark.triangle.fill",
        DangerIconLabelStyle::iconColor(scheme));
    painter.setPen(Ink::primary().resolve(scheme));
    painter.drawText(border.adjusted(26, 0, 0, 0), Qt::AlignCenter, QStringLiteral("Danger icon"));

    const QString longText = QStringLiteral(
        "A long note that does not fit in two lines is cut at the end of the second line, so that the card keeps "
        "its size whatever the text says and nothing spills out of it.");
    const QRectF text(24, 240, 260, 60);
    // The backdrop extends 8 px to each side and 6 px above and below the text, so the words do
    // not touch its edge.
    painter.fillPath(Look::continuousRoundedRect(text.adjusted(-8, -6, 8, 6), Radius::r8),
        Surface::subtle().resolve(scheme));
    painter.setPen(Ink::primary().resolve(scheme));
    Look::ElidedText::paint(painter, text, longText, Font::plain13(), 2);
    const QRectF middle(320, 240, 220, 60);
    painter.fillPath(Look::continuousRoundedRect(middle.adjusted(-8, -6, 8, 6), Radius::r8),
        Surface::subtle().resolve(scheme));
    // Keeps the primary pen set above; a single line elided in the middle, so both the start of
    // the path and the file name stay visible.
    Look::ElidedText::paint(painter,
        middle,
        QStringLiteral("/home/someone/Documents/projects/a/very/deep/folder/notes.txt"),
        Font::plain13(),
        1,
        Qt::AlignLeft,
        Qt::ElideMiddle);
}

// Draws each named symbol at 20 px with its name beside it, in rows 30 px apart; once a row would
// start below y 300 the next column begins 210 px right, so ten rows fit a column and the 28 names
// take three.
void paintSymbols(QPainter &painter, ColorScheme scheme)
{
    const std::vector<const char *> names{"checkmark",
        "checkmark.circle.fill",
        "xmark.circle.fill",
        "chevron.down",
        "chevron.right",
        "chevron.up",
        "magnifyingglass",
        "link",
        "globe",
        "folder",
        "trash",
        "doc.on.doc",
        "minus",
        "plus",
        "ellipsis",
        "pause.circle.fill",
        "person.2.fill",
        "person.crop.circle",
        "lock.shield.fill",
        "exclamationmark.triangle.fill",
        "arrow.uturn.backward",
        "arrow.triangle.branch",
        "key.fill",
        "replace",
        "cursorarrow.click.2",
        "chevron.up.chevron.down",
        "exclamationmark.circle.fill",
        "safari"};
    const Accent accent(AccentPair::brantle());
    double x = 24;
    double y = 24;
    for (const char *name : names) {
        // Names the icon theme has are drawn in primary ink; the others are drawn in the accent
        // ink, which makes them stand out on the sheet.
        const QColor color = Symbol::inTheme(name) ? Ink::primary().resolve(scheme) : accent.ink.resolve(scheme);
        Symbol::paint(painter, QRectF(x, y, 20, 20), name, color);
        painter.setPen(Ink::secondary().resolve(scheme));
        painter.setFont(Font::plain11_5());
        painter.drawText(QRectF(x + 28, y, 160, 20), Qt::AlignLeft | Qt::AlignVCenter, QLatin1String(name));
        y += 30;
        if (y > 300) {
            y = 24;
            x += 210;
        }
    }
    // the painted stand-ins, forced: drawn in the accent where the theme had none
    painter.setPen(Ink::secondary().resolve(scheme));
    // The note sits at y 362, below the lowest row, which ends at y 314.
    painter.drawText(QPointF(24, 362),
        QStringLiteral("Symbols the icon theme lacks are painted, here in the accent ink."));
}

// Puts a ShortcutField on a 200 by 60 stage and shows the stage before `prepare` runs, so hovering
// or recording acts on a shown field. Afterwards the stage grows to keep 36 px on each side and
// the field is centred at y 17: a 150 px field makes the stage max(200, 222) = 222 wide, with the
// field at x 36.
std::unique_ptr<QWidget> fieldStage(ColorScheme scheme,
    std::optional<Shortcut> shortcut,
    bool clashes,
    const std::function<void(ShortcutField &, QWidget &)> &prepare)
{
    auto stage = std::make_unique<Stage>(QSize(200, 60), scheme);
    auto *field = new ShortcutField(
        Copy::Shortcuts::recording(),
        shortcut,
        clashes,
        [](std::optional<Shortcut>) {},
        false,
        stage.get());
    stage->show();
    if (prepare) {
        prepare(*field, *stage);
    }
    // a field widened by its label keeps the same margins on both sides
    stage->setFixedWidth(std::max(stage->width(), field->width() + 72));
    field->move((stage->width() - field->width()) / 2, 17);
    return stage;
}

// The shortcut shared by the set, hover, clashes, recording and shows-recording states.
const Shortcut ctrlAltB{11, Shortcut::Modifiers::command | Shortcut::Modifiers::option};

// Each Render names a piece and a state and has a maker that builds the widget for a scheme. The
// recording states also pass a step that stops the field, and the panel moments set a probe.
std::vector<Render> foundationRenders()
{
    std::vector<Render> list;
    list.push_back({"tokens", "sheet", [](ColorScheme s) {
                        return std::make_unique<Stage>(QSize(600, 520), s, paintTokens);
                    }});
    list.push_back({"look", "shapes", [](ColorScheme s) {
                        return std::make_unique<Stage>(QSize(580, 330), s, paintShapes);
                    }});
    list.push_back({"look", "symbols", [](ColorScheme s) {
                        return std::make_unique<Stage>(QSize(680, 380), s, paintSymbols);
                    }});
    list.push_back({"shortcut-field", "not-set", [](ColorScheme s) {
                        return fieldStage(s, std::nullopt, false, {});
                    }});
    list.push_back({"shortcut-field", "set", [](ColorScheme s) {
                        return fieldStage(s, ctrlAltB, false, {});
                    }});
    list.push_back({"shortcut-field", "hover", [](ColorScheme s) {
                        return fieldStage(s, ctrlAltB, false, [](ShortcutField &f, QWidget &) {
                            f.setHovered(true);
                        });
                    }});
    // a label that widens the field: the clear button takes its room from the label, not from the stage
    list.push_back({"shortcut-field", "hover-long", [](ColorScheme s) {
                        // All four modifiers at once, to give the widest label.
                        const Shortcut every{121,
                            Shortcut::Modifiers::control | Shortcut::Modifiers::option | Shortcut::Modifiers::shift
                                | Shortcut::Modifiers::command};
                        return fieldStage(s, every, false, [](ShortcutField &f, QWidget &) {
                            f.setHovered(true);
                        });
                    }});
    list.push_back({"shortcut-field", "clashes", [](ColorScheme s) {
                        return fieldStage(s, ctrlAltB, true, {});
                    }});
    list.push_back({"shortcut-field",
        "recording",
        [](ColorScheme s) {
            return fieldStage(s, ctrlAltB, false, [](ShortcutField &f, QWidget &) {
                f.record();
            });
        },
        [](QWidget &stage) {
            // Finds the field that fieldStage made on this stage and stops its recording.
            stage.findChild<ShortcutField *>()->stop();
        }});
    list.push_back({"shortcut-field",
        "refused",
        [](ColorScheme s) {
            return fieldStage(s, std::nullopt, false, [](ShortcutField &f, QWidget &) {
                f.record();
                // A bare "a" with no modifier, sent while the field is recording.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                QCoreApplication::sendEvent(&f, &press);
            });
        },
        [](QWidget &stage) {
            stage.findChild<ShortcutField *>()->stop();
        }});
    list.push_back({"shortcut-field", "shows-recording", [](ColorScheme s) {
                        return fieldStage(s, ctrlAltB, false, [](ShortcutField &, QWidget &stage) {
                            // Set on the stage, the field's parent, so the field reads it through
                            // ViewEnv::of; since it differs from the default false, the subtree is
                            // told of the change.
                            ViewEnv::setShowsShortcutRecording(&stage, true);
                        });
                    }});
    list.push_back(
        {"loop-layer-view", "resting", [](ColorScheme s) {
             auto stage = std::make_unique<Stage>(QSize(120, 60), s);
             auto *view = new LoopLayerView(Loop{0.9, MotionSpec::Curve::easeInOut(), true}, false, stage.get());
             view->setGeometry(40, 10, 40, 40);
             // With a value the dot fades to 1 - 0.65 * value (0.35 at value 1); with none it is
             // fully opaque. A 12 px inset on the 40 px view leaves a 16 px circle.
             view->setPaint([](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
                 const ViewEnv env = ViewEnv::of(&v);
                 painter.setOpacity(value ? 1 - 0.65 * *value : 1.0);
                 painter.setPen(Qt::NoPen);
                 painter.setBrush(env.accent.ink.resolve(env.colorScheme));
                 painter.drawEllipse(QRectF(v.rect()).adjusted(12, 12, -12, -12));
             });
             stage->show();
             return stage;
         }});
    // Builds a DemoPanel whose PanelMotion is a child of it and so is deleted with it, starts the
    // entrance at scale 0.96 from the middle of the top edge (0.5, 0), then runs the optional step
    // before handing the panel back as a plain QWidget.
    const auto panel = [](ColorScheme s, bool reduced, const std::function<void(DemoPanel &, PanelMotion &)> &step) {
        auto widget = std::make_unique<DemoPanel>(s);
        auto *motion = new PanelMotion(widget.get());
        motion->show(widget.get(), false, reduced, 0.96, QPointF(0.5, 0));
        if (step) {
            step(*widget, *motion);
        }
        return std::unique_ptr<QWidget>(std::move(widget));
    };
    list.push_back({"panel-motion", "shown", [panel](ColorScheme s) {
                        return panel(s, false, {});
                    }});
    // a moment of the entrance or exit, held: on screen the panel is its settled frame scaled and faded as one
    const auto moment = [panel](std::string state, int growMs, int fadeInMs, int fadeOutMs) {
        // Motion's still override is set to false only while this panel is built and its frames
        // held, then cleared back to nullopt before the widget is returned, so later renders do
        // not see it.
        Render made{"panel-motion", std::move(state), [panel, growMs, fadeInMs, fadeOutMs](ColorScheme s) {
                        Motion::setStillOverride(false);
                        auto widget = panel(s, false, [=](DemoPanel &p, PanelMotion &m) {
                            PanelFrames::hold(p, PanelLayer::growKey, growMs);
                            PanelFrames::hold(p, PanelLayer::fadeInKey, fadeInMs);
                            // A negative fade-out time leaves the panel in its entrance; otherwise
                            // it is hidden and its exit is held at that time.
                            if (fadeOutMs >= 0) {
                                m.hide(&p, false);
                                PanelFrames::hold(p, PanelLayer::fadeOutKey, fadeOutMs);
                            }
                        });
                        Motion::setStillOverride(std::nullopt);
                        return widget;
                    }};
        // Checks only the widget; the captured image and the scheme are not read.
        made.probe = [](QWidget &p, const QImage &, ColorScheme) {
            return PanelFrames::drawnAsItsLayer(p);
        };
        return made;
    };
    // Growth held at its first moment (0 ms) while the fade-in is held at 180 ms.
    list.push_back(moment("grow-start", 0, 180, -1));
    list.push_back(moment("growing", 35, 50, -1));
    // the entrance has finished before the exit starts
    list.push_back(moment("fading-out", 2000, 180, 120));
    return list;
}

} // namespace

// Hands gallery::run a factory that first empties the field's beep service, then gathers the
// foundation renders followed by each group's renders, in the order listed.
int main(int argc, char **argv)
{
    return gallery::run(argc, argv, [] {
        ShortcutField::services().beep = [] {};
        std::vector<Render> all = foundationRenders();
        for (auto *group : {gallery::glassWindowRenders,
                 gallery::glassControlRenders,
                 gallery::motionPieceRenders,
                 gallery::taskFlowRenders,
                 gallery::listRenders,
                 gallery::kitSettingsRenders}) {
            std::vector<Render> more = group();
            // The group's renders are moved onto the end of the list instead of copied.
            std::move(more.begin(), more.end(), std::back_inserter(all));
        }
        return all;
    });
}
