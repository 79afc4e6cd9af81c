// The glass controls: chips, slider, step dots, field, menu chip, stepper, tick boxes, notices, empty state,
// progress, key caps and the tray glyph's marks.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/EmptyState.h"
#include "GantrixUI/controls/KeyCap.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/NoticeCard.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/flow/StepDots.h"
#include "GantrixUI/foundation/StatusGlyph.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/gallery/Gallery.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/GlassProgress.h"
#include "GantrixUI/glass/GlassSlider.h"
#include "GantrixUI/glass/GlassStepper.h"

using namespace gantrix;

namespace gallery
{

namespace
{

using Build = std::function<void(QWidget &stage)>;

/// A stage of `size` with pieces added by `build`, shown so that focus can be given.
Render render(std::string piece, std::string state, QSize size, Build build)
{
    // The returned Render's make builds a fresh stage on every call, so the light and the dark
    // picture each get their own widgets. `build` adds the pieces before the stage is shown, so
    // they are shown along with it.
    return Render{std::move(piece), std::move(state), [size, build](ColorScheme scheme) {
                      auto stage = std::make_unique<Stage>(size, scheme);
                      ViewEnv::setOffscreen(stage.get(), true);
                      build(*stage);
                      stage->show();
                      // the window takes focus once shown; only the "focused" states keep a focus ring
                      QCoreApplication::processEvents();
                      // States that never call `focus` leave the property unset, so `toBool()` is
                      // false. Whatever widget the window gave focus to on showing is then
                      // cleared, and no ring is drawn.
                      if (!stage->property("focused").toBool() && stage->focusWidget()) {
                          stage->focusWidget()->clearFocus();
                      }
                      // The pieces are the stage's children, so handing the stage to the caller
                      // hands them over too.
                      return std::unique_ptr<QWidget>(std::move(stage));
                  }};
}

// Runs inside a `build`, before `render` shows the stage, and marks the window so `render` keeps
// this focus. The window is shown and made active first, so the widget can take focus with a
// keyboard reason, as Tab would give it.
void focus(QWidget *widget)
{
    widget->window()->setProperty("focused", true);
    widget->window()->show();
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::TabFocusReason);
}

// Returns the same pointer with its own type, so a call can go on from it, as in `at(chips(...),
// 24, 16)->chip(2)`.
template<class W>
W *at(W *widget, int x, int y)
{
    widget->move(x, y);
    return widget;
}

// The three chips every chip picker here shows.
const std::vector<QString> tabs{QStringLiteral("General"), QStringLiteral("Rules"), QStringLiteral("About")};

// With no choice, the binding holds "none", which is none of the tabs, so no chip is chosen. The
// label function hands each tab back unchanged.
ChipPicker *chips(QWidget &stage, std::optional<QString> chosen)
{
    return new ChipPicker(QStringLiteral("Settings"),
        tabs,
        Binding<QString>::held(chosen.value_or(QStringLiteral("none"))),
        std::function<QString(const QString &)>([](const QString &s) {
            return s;
        }),
        &stage);
}

// The value text is the value as a percent: 0.5 gives "50%", 0.25 gives "25%". The slider has no
// layout, so its box is set here: 240 by 20 at (24, 20) on a 340-by-60 stage.
GlassSlider *slider(QWidget &stage, double value, bool showsValue)
{
    auto *s = new GlassSlider(QStringLiteral("Volume"),
        Binding<double>::held(value),
        {0, 1},
        0.25,
        QStringLiteral("%1%").arg(value * 100),
        showsValue,
        &stage);
    s->setGeometry(24, 20, 240, 20);
    return s;
}

// A field of 260 by 28 at (24, 16), always with "example.com" as its first argument. An empty
// `text` gives the empty state, and `symbol` may be none.
GlassField *field(QWidget &stage, const QString &text, std::optional<std::string> symbol, GlassField::Kind kind)
{
    auto *f = new GlassField(QStringLiteral("example.com"),
        Binding<QString>::held(text),
        std::move(symbol),
        kind,
        {},
        &stage);
    f->setGeometry(24, 16, 260, 28);
    return f;
}

// Two sections: the first has no title and holds two items, the second is titled "Profiles". The
// predicate answers false for every item.
MenuChip *menuChip(QWidget &stage)
{
    using Sections = MenuChip::Sections<QString>;
    auto *chip = new MenuChip(QStringLiteral("Open in"),
        Binding<QString>::held(QStringLiteral("Firefox")),
        Sections{{std::nullopt, {QStringLiteral("Firefox"), QStringLiteral("Chromium")}},
            {QStringLiteral("Profiles"), {QStringLiteral("Work")}}},
        std::function<QString(const QString &)>([](const QString &s) {
            return s;
        }),
        std::function<bool(const QString &)>([](const QString &) {
            return false;
        }),
        &stage);
    // The chip has no layout to size it, so it takes its size hint before it is placed.
    chip->resize(chip->sizeHint());
    chip->move(24, 17);
    return chip;
}

// The range is 0 to 10, so the value 10 is the "at-upper-bound" state. `typed` is passed on as
// given.
GlassStepper *stepper(QWidget &stage, int value, bool typed)
{
    auto *s = new GlassStepper(
        QStringLiteral("Tabs"),
        Binding<int>::held(value),
        {0, 10},
        1,
        typed,
        [](int v) {
            return QString::number(v);
        },
        &stage);
    s->move(24, 17);
    return s;
}

// Only when `full` is set does the card get its two actions, a folder, a preview and a detail
// line; otherwise all four stay empty. The title follows the outcome.
NoticeCard *notice(QWidget &stage, NoticeOutcome outcome, std::optional<std::string> symbol, bool full)
{
    std::vector<NoticeCard::Action> actions;
    std::optional<NoticeCard::Folder> folder;
    std::optional<QString> preview;
    std::optional<QString> detail;
    if (full) {
        actions = {{QStringLiteral("Open"), true, {}}, {QStringLiteral("Done"), false, {}}};
        folder = NoticeCard::Folder{QStringLiteral("Exports"), {}};
        preview = QStringLiteral("report-2026-12.pdf, notes.txt and a long list of other files that does not fit");
        detail = QStringLiteral("3 files, 2.4 MB");
    }
    const QString title =
        outcome == NoticeOutcome::done ? QStringLiteral("Saved the links") : QStringLiteral("Couldn't save the links");
    return new NoticeCard(outcome, std::move(symbol), title, preview, detail, actions, folder, 340, &stage);
}

// Only the symbol's alpha matters: `paintGlyphs` later replaces its colour through SourceIn.
QImage glyphBase(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbol::paint(painter, QRectF(0, 0, side, side), "globe", Qt::black);
    return image;
}

/// The tray glyph's marks at 18 and 36 points, on a tinted square so the hole shows.
void paintGlyphs(QPainter &painter, ColorScheme scheme)
{
    // Each picture steps right by its side plus 24. The 18s land at x 24, 66 and 108, and the 36s
    // at 150, 210 and 270, so the last one ends at 306 inside the 320-wide stage.
    double x = 24;
    for (const int side : {18, 36}) {
        // Each size is drawn three times: with no mark, with attention and with paused.
        for (const std::optional<StatusGlyph::Mark> mark : {std::optional<StatusGlyph::Mark>(),
                 std::optional(StatusGlyph::Mark::attention),
                 std::optional(StatusGlyph::Mark::paused)}) {
            const TemplateImage marked = StatusGlyph::image(TemplateImage{glyphBase(side), "Brantle"}, mark);
            // the tray tints a template image: here in the primary ink
            QImage tinted = marked.image;
            QPainter tint(&tinted);
            // SourceIn keeps each pixel's alpha and takes the colour from the fill. The marked
            // glyph's shape stays, drawn wholly in the ink.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), Ink::primary().resolve(scheme));
            tint.end();
            // The vertical offset centres both sizes on one row: an 18 starts at y 29, a 36 at y
            // 20, and both centre on y 38.
            painter.drawImage(QPointF(x, 20 + (36 - side) / 2.0), tinted);
            x += side + 24;
        }
    }
}

} // namespace

// The list's order is the order the gallery draws the renders in. A probe is attached to the
// render just pushed, through `back()`.
std::vector<Render> glassControlRenders()
{
    std::vector<Render> list;
    list.push_back(render("chip-picker", "chosen", {260, 60}, [](QWidget &s) {
        at(chips(s, QStringLiteral("Rules")), 24, 16);
    }));
    list.push_back(render("chip-picker", "none-chosen", {260, 60}, [](QWidget &s) {
        at(chips(s, std::nullopt), 24, 16);
    }));
    list.push_back(render("chip-picker", "focused", {260, 60}, [](QWidget &s) {
        focus(at(chips(s, QStringLiteral("General")), 24, 16)->chip(2));
    }));
    list.push_back(render("chip-picker", "disabled", {260, 60}, [](QWidget &s) {
        at(chips(s, QStringLiteral("General")), 24, 16)->setEnabled(false);
    }));
    list.push_back(render("glass-slider", "value", {340, 60}, [](QWidget &s) {
        slider(s, 0.5, true);
    }));
    list.push_back(render("glass-slider", "no-value-text", {340, 60}, [](QWidget &s) {
        slider(s, 0.25, false);
    }));
    list.push_back(render("glass-slider", "focused", {340, 60}, [](QWidget &s) {
        focus(slider(s, 0.75, true));
    }));
    list.push_back(render("glass-slider", "disabled", {340, 60}, [](QWidget &s) {
        slider(s, 0.5, true)->setEnabled(false);
    }));
    // the row is as wide as the dots it draws
    const auto asWideAsItsDots = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // The stage holds one row of dots, so the first found is the one to measure.
        const auto *dots = stage.findChild<StepDots *>();
        // the faint dots count too
        const std::optional<QRect> ink = dots != nullptr ? inkBox(stage, image, *dots, {}, 0.15) : std::nullopt;
        // The answer is the same whether the widget is missing or its part is all one colour.
        if (!ink) {
            return "no dots drawn";
        }
        // the capsules' round ends leave a faint column at either edge
        if (std::abs(ink->width() - dots->width()) > 2) {
            return "the row is " + std::to_string(dots->width()) + " wide, its dots " + std::to_string(ink->width());
        }
        return "";
    };
    list.push_back(render("step-dots", "second-of-four", {160, 40}, [](QWidget &s) {
        at(new StepDots(4, 1, &s), 24, 16);
    }));
    list.back().probe = asWideAsItsDots;
    // Index 1 of four dots is the second, so index 4 lies past the last dot.
    list.push_back(render("step-dots", "past-the-end", {160, 40}, [](QWidget &s) {
        at(new StepDots(4, 4, &s), 24, 16);
    }));
    list.back().probe = asWideAsItsDots;
    // Built from an empty QString, so no text shows.
    list.push_back(render("glass-field", "empty", {320, 60}, [](QWidget &s) {
        field(s, {}, "link", GlassField::Kind::plain);
    }));
    list.push_back(render("glass-field", "text", {320, 60}, [](QWidget &s) {
        field(s, QStringLiteral("news.example.org"), "link", GlassField::Kind::plain);
    }));
    list.push_back(render("glass-field", "focused", {320, 60}, [](QWidget &s) {
        focus(field(s, QStringLiteral("work"), "magnifyingglass", GlassField::Kind::plain));
    }));
    list.push_back(render("glass-field", "secure", {320, 60}, [](QWidget &s) {
        field(s, QStringLiteral("secret"), std::nullopt, GlassField::Kind::secure);
    }));
    list.push_back(render("glass-field", "monospaced", {320, 60}, [](QWidget &s) {
        field(s, QStringLiteral("/usr/bin/env"), std::nullopt, GlassField::Kind::monospaced);
    }));
    list.push_back(render("glass-field", "disabled", {320, 60}, [](QWidget &s) {
        field(s, QStringLiteral("news.example.org"), "link", GlassField::Kind::plain)->setEnabled(false);
    }));
    list.push_back(render("menu-chip", "chosen", {200, 60}, [](QWidget &s) {
        menuChip(s);
    }));
    list.push_back(render("menu-chip", "focused", {200, 60}, [](QWidget &s) {
        focus(menuChip(s));
    }));
    list.push_back(render("menu-chip", "disabled", {200, 60}, [](QWidget &s) {
        menuChip(s)->setEnabled(false);
    }));
    list.push_back(render("glass-stepper", "middle", {180, 60}, [](QWidget &s) {
        stepper(s, 4, false);
    }));
    list.push_back(render("glass-stepper", "at-upper-bound", {180, 60}, [](QWidget &s) {
        stepper(s, 10, false);
    }));
    list.push_back(render("glass-stepper", "focused", {180, 60}, [](QWidget &s) {
        focus(stepper(s, 4, false));
    }));
    list.push_back(render("glass-stepper", "typed", {180, 60}, [](QWidget &s) {
        stepper(s, 7, true);
    }));
    list.push_back(render("glass-stepper", "typed-focused", {180, 60}, [](QWidget &s) {
        focus(stepper(s, 7, true)->entry());
    }));
    list.push_back(render("glass-stepper", "disabled", {180, 60}, [](QWidget &s) {
        stepper(s, 4, false)->setEnabled(false);
    }));
    // Five boxes, 32 points apart: on, mixed and off, then off and on with false as the third
    // argument.
    list.push_back(render("tick-box", "states", {200, 50}, [](QWidget &s) {
        at(new TickBox(std::nullopt, TickState::on, true, {}, &s), 24, 16);
        at(new TickBox(std::nullopt, TickState::mixed, true, {}, &s), 56, 16);
        at(new TickBox(std::nullopt, TickState::off, true, {}, &s), 88, 16);
        at(new TickBox(std::nullopt, TickState::off, false, {}, &s), 120, 16);
        at(new TickBox(std::nullopt, TickState::on, false, {}, &s), 152, 16);
    }));
    list.push_back(render("tick-box", "focused", {80, 50}, [](QWidget &s) {
        focus(at(new TickBox(std::nullopt, TickState::off, true, {}, &s), 24, 16));
    }));
    list.push_back(render("tick-toggle", "on-off", {260, 70}, [](QWidget &s) {
        // Both toggles take their size hints, since the stage has no layout. They are placed 28
        // points apart.
        auto *on = at(new TickToggle(QStringLiteral("Remember for this site"), true, &s), 24, 12);
        on->resize(on->sizeHint());
        auto *off = at(new TickToggle(QStringLiteral("Remember for this site"), false, &s), 24, 40);
        off->resize(off->sizeHint());
    }));
    list.push_back(render("tick-toggle", "focused", {260, 50}, [](QWidget &s) {
        auto *t = at(new TickToggle(QStringLiteral("Remember for this site"), false, &s), 24, 16);
        t->resize(t->sizeHint());
        focus(t);
    }));
    list.push_back(render("tick-toggle", "disabled", {260, 50}, [](QWidget &s) {
        auto *t = at(new TickToggle(QStringLiteral("Remember for this site"), true, &s), 24, 16);
        t->resize(t->sizeHint());
        t->setEnabled(false);
    }));
    list.push_back(render("tick-toggle", "labels-hidden", {80, 50}, [](QWidget &s) {
        // Set on the stage before the toggle exists, so the toggle is built with labels already
        // hidden. The stage is only 80 wide.
        ViewEnv::setLabelsHidden(&s, true);
        auto *t = at(new TickToggle(QStringLiteral("Remember for this site"), true, &s), 24, 16);
        t->resize(t->sizeHint());
    }));
    list.push_back(render("notice-card", "done-full", {420, 230}, [](QWidget &s) {
        notice(s, NoticeOutcome::done, std::nullopt, true);
    }));
    list.push_back(render("notice-card", "done-symbol", {420, 150}, [](QWidget &s) {
        notice(s, NoticeOutcome::done, "doc.on.doc", false);
    }));
    list.push_back(render("notice-card", "failed", {420, 150}, [](QWidget &s) {
        notice(s, NoticeOutcome::failed, "doc.on.doc", false);
    }));
    list.push_back(render("notice-card", "focused", {420, 230}, [](QWidget &s) {
        // Focuses the first action button, "Open", on the full card.
        focus(notice(s, NoticeOutcome::done, std::nullopt, true)->actionButtons().front());
    }));
    list.push_back(render("empty-state", "with-action", {420, 300}, [](QWidget &s) {
        auto *e = new EmptyState("link",
            QStringLiteral("No rules yet"),
            QStringLiteral("Links without a rule ask where to open. Add a rule to send a site to one browser."),
            EmptyState::Action{QStringLiteral("Add Rule"), {}},
            true,
            &s);
        // The empty state fills the whole stage.
        e->setGeometry(0, 0, 420, 300);
    }));
    list.push_back(render("empty-state", "without-action", {420, 260}, [](QWidget &s) {
        auto *e = new EmptyState("magnifyingglass",
            QStringLiteral("Nothing matches"),
            QStringLiteral("Try fewer words."),
            std::nullopt,
            false,
            &s);
        e->setGeometry(0, 0, 420, 260);
    }));
    list.push_back(render("glass-progress", "values", {260, 110}, [](QWidget &s) {
        double y = 20;
        // One value below the range, one inside it and one above it. The bars sit at y 20, 50 and
        // 80, each 8 high.
        for (const double v : {-0.5, 0.5, 2.0}) {
            auto *p = new GlassProgress(v, QStringLiteral("Saving"), 8, &s);
            p->setGeometry(30, static_cast<int>(y), 200, 8);
            y += 30;
        }
    }));
    // the fill's glow shows above the bar, outside the bar's own widget
    list.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        const QList<GlassProgress *> bars = stage.findChildren<GlassProgress *>();
        if (bars.isEmpty()) {
            return "no bar";
        }
        // The loop made this bar last, with the value 2.0, which gives the fullest fill.
        const GlassProgress &full = *bars.back();
        // The point at y -2 lies outside the bar's widget, so it is read from the grabbed stage.
        // It is compared with the ground at x 2 on the same row, which for the bar at y 80 is row
        // 78.
        const QColor glow = pixelAt(stage, image, full, {full.width() / 2.0, -2});
        const QColor ground = pixelAt(stage, image, stage, {2, full.y() - 2.0});
        const int difference = colorDistance(glow, ground);
        return difference >= 12 ? "" : "no glow 2 points above the bar (" + std::to_string(difference) + ")";
    };
    // Four caps at fixed x positions. They get no resize here.
    list.push_back(render("key-cap", "names", {220, 50}, [](QWidget &s) {
        at(new KeyCap(QStringLiteral("1"), &s), 24, 15);
        at(new KeyCap(QStringLiteral("Esc"), &s), 54, 15);
        at(new KeyCap(QStringLiteral("Ctrl+R"), &s), 94, 15);
        at(new KeyCap(QStringLiteral("Return"), &s), 150, 15);
    }));
    // Built without `render`: no offscreen flag, no show, no focus handling. The stage's paint
    // callback draws every mark itself.
    list.push_back({"status-glyph", "marks", [](ColorScheme scheme) {
                        return std::make_unique<Stage>(QSize(320, 76), scheme, paintGlyphs);
                    }});
    return list;
}

} // namespace gallery
