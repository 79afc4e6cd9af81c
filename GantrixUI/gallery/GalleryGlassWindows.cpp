// Gallery renders of the glass basics: backdrop, card, pill buttons, switches, tool row, icon card.
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/gallery/Gallery.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/settings/MenuBarIconCard.h"

using namespace gantrix;

namespace gallery
{

namespace
{

using Build = std::function<void(QWidget *stage)>;

/// A stage of `size` in `scheme` holding what `build` puts on it; `focus` shows it active so focus rings draw.
Render staged(std::string piece, std::string state, QSize size, Build build, bool focus = false)
{
    // The stage is shown only for focus states. Then it is made the active window, and the child
    // named "focus" gets keyboard focus. Other states return a stage that was never shown.
    return {std::move(piece), std::move(state), [size, build, focus](ColorScheme scheme) {
                auto stage = std::make_unique<Stage>(size, scheme);
                build(stage.get());
                if (focus) {
                    stage->show();
                    stage->activateWindow();
                    QApplication::setActiveWindow(stage.get());
                    // `findChild` returns the first descendant with that name. Each builder names
                    // at most one piece "focus", and when none is named, nothing takes focus.
                    if (QWidget *wanted = stage->findChild<QWidget *>(QStringLiteral("focus"))) {
                        wanted->setFocus(Qt::TabFocusReason);
                    }
                }
                return std::unique_ptr<QWidget>(std::move(stage));
            }};
}

/// A plain label in the primary ink of `scheme`, as the application's own content sets it.
QLabel *inked(const QString &text, ColorScheme scheme, const QFont &font = Font::plain13())
{
    // Made without a parent; the layout it is added to adopts it.
    auto *label = new QLabel(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Ink::primary().resolve(scheme));
    label->setPalette(palette);
    return label;
}

// Unlike a move alone, this also sizes the widget to its hint, since nothing on a stage lays it
// out.
QWidget *at(QWidget *widget, int x, int y)
{
    widget->move(x, y);
    widget->resize(widget->sizeHint());
    return widget;
}

/// The kind of content the application's windows hold: a heading, a card with a switch and two buttons.
QWidget *sampleContent(bool withFocus, ColorScheme scheme)
{
    // Built without a parent and handed, inside its padding from `WindowPadding::wrap`, to the
    // caller's layout. `withFocus` names the prominent button "focus" for `staged` to find.
    // `glassWindow` passes false.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(inked(QStringLiteral("Brantle"), scheme, Font::system15Semibold()));
    layout->addWidget(new SectionLabel(QStringLiteral("Last links")));
    auto *card = new MenuBarIconCard(QStringLiteral("Brantle"), false);
    layout->addWidget(card);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(new PillButton(QStringLiteral("Later"), false, false));
    auto *ok = new PillButton(QStringLiteral("Make Default"), true, false);
    if (withFocus) {
        ok->setObjectName(QStringLiteral("focus"));
    }
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    return WindowPadding::wrap(content, true, 18);
}

Render glassWindow(std::string state, bool decorated)
{
    return {"glass-window", std::move(state), [decorated](ColorScheme scheme) {
                // A window rather than a Stage, so the scheme and accent a Stage would set are set
                // here by hand.
                auto window = std::make_unique<EscapeWindow>(decorated);
                ViewEnv::setColorScheme(window.get(), scheme);
                ViewEnv::setAccent(window.get(), Accent(AccentPair::brantle()));
                auto *layout = new QVBoxLayout(window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(sampleContent(false, scheme));
                window->resize(440, 330);
                return std::unique_ptr<QWidget>(std::move(window));
            }};
}

Render trayPanel()
{
    return {"menubar-panel",
        "open",
        [](ColorScheme scheme) {
            auto *content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            layout->setContentsMargins(18, 18, 18, 18);
            layout->addWidget(new SectionLabel(QStringLiteral("Last links")));
            layout->addWidget(inked(QStringLiteral("github.com/gantrix  →  Firefox"), scheme));
            layout->addWidget(new GlowSwitch(QStringLiteral("Pause routing")));
            auto *window = new MenuWindow;
            ViewEnv::setColorScheme(window, scheme);
            ViewEnv::setAccent(window, Accent(AccentPair::brantle()));
            auto *outer = new QVBoxLayout(window);
            outer->setContentsMargins(0, 0, 0, 0);
            outer->addWidget(content);
            // The content's fitting size, widened to at least 300, then grown by the window's
            // shadow room on each side. Content 260 wide becomes 300 wide before that room is
            // added.
            window->resize(HostedPanel::fittingSize(content).expandedTo(QSize(300, 0)).grownBy(window->shadowRoom()));
            return std::unique_ptr<QWidget>(window);
        },
        {},
        // the glass casts its shadow into the room around it
        [](QWidget &window, const QImage &image, ColorScheme scheme) -> std::string {
            // The contents rect is the glass. If it equals the whole rect, no margin is left for a
            // shadow to fall in.
            const QRect glass = window.contentsRect();
            if (glass == window.rect()) {
                return "no room for the panel's shadow";
            }
            // With a fully clear shadow colour there is nothing to find, so the check passes.
            if (MenuWindow::shadow(scheme).effectiveColor().alpha() == 0) {
                return ""; // the scheme's shadow colour is clear
            }
            // Samples 4 points below the glass's bottom centre and compares it with the corner,
            // the point farthest from the glass. The shadow must add more than 8 to the alpha.
            const QColor below = pixelAt(window, image, window, QPointF(glass.center().x(), glass.bottom() + 4));
            const QColor corner = pixelAt(window, image, window, QPointF(0, 0));
            return below.alpha() > corner.alpha() + 8 ? "" : "no shadow under the panel's glass";
        }};
}

std::vector<OverflowToolRow::Tool> tools()
{
    // Four tools; the third, "Share", passes false.
    return {{QStringLiteral("Open"), "arrow.up.right.square", true, {}},
        {QStringLiteral("Copy"), "doc.on.doc", true, {}},
        {QStringLiteral("Share"), "square.and.arrow.up", false, {}},
        {QStringLiteral("Delete"), "trash", true, {}}};
}

} // namespace

std::vector<Render> glassWindowRenders()
{
    std::vector<Render> renders;
    renders.push_back(glassWindow("frameless", false));
    renders.push_back(glassWindow("decorated", true));
    renders.push_back(trayPanel());

    const QSize buttons(420, 60);
    // `prominent` picks which pill gets named "focus" when `focus` is set; otherwise that pill's
    // name is cleared. A press is shown by holding the button down and emitting `pressed` by hand,
    // with no mouse involved.
    const auto pills = [](bool prominent, bool large, bool enabled, bool pressed, bool focus) {
        return [=](QWidget *stage) {
            auto *quiet = new PillButton(QStringLiteral("Not Now"), false, large, stage);
            auto *strong = new PillButton(QStringLiteral("Make Default"), true, large, stage);
            for (PillButton *b : {quiet, strong}) {
                b->setEnabled(enabled);
                if (pressed) {
                    b->setDown(true);
                    Q_EMIT b->pressed();
                }
            }
            (prominent ? strong : quiet)->setObjectName(focus ? QStringLiteral("focus") : QString());
            at(quiet, 24, 16);
            // `at` has already sized the quiet pill to its hint, so the strong one starts 16
            // points after it ends: 24 + width + 16.
            at(strong, 40 + quiet->sizeHint().width(), 16);
        };
    };
    renders.push_back(staged("pill-button", "normal", buttons, pills(true, false, true, false, false)));
    // the capsule is the button's whole height: its top and bottom rows are the capsule's
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // Only the first quiet pill is checked; the loop returns after it.
        for (const PillButton *pill : stage.findChildren<PillButton *>()) {
            if (pill->prominent()) {
                continue; // its glow colours what lies around it
            }
            for (const double y : {0.0, pill->height() - 1.0}) {
                const QColor edge = pixelAt(stage, image, *pill, {pill->width() / 2.0, y});
                const QColor ground = pixelAt(stage, image, stage, {2, pill->y() + y});
                // Compares the pill's top and bottom rows at its centre with the ground at x 2 on
                // the same stage row. A distance under 12 means that row is still ground.
                if (colorDistance(edge, ground) < 12) {
                    return "the capsule does not reach row " + std::to_string(static_cast<int>(y)) + " of the button";
                }
            }
            return "";
        }
        return "no quiet pill";
    };
    renders.push_back(staged("pill-button", "large", buttons, pills(true, true, true, false, false)));
    renders.push_back(staged("pill-button", "pressed", buttons, pills(true, false, true, true, false)));
    renders.push_back(staged("pill-button", "disabled", buttons, pills(true, false, false, false, false)));
    renders.push_back(staged("pill-button", "focused", buttons, pills(true, false, true, false, true), true));
    // a pressed quiet pill shrinks with its focus ring
    renders.push_back(staged("pill-button", "pressed-focused", buttons, pills(false, false, true, true, true), true));

    // With labels hidden, only the 38-wide track is given room; otherwise the switch is 300 wide.
    // The flag is set on the stage before the switch is built.
    const auto glow = [](bool on, bool enabled, bool hidden, bool focus) {
        return [=](QWidget *stage) {
            ViewEnv::setLabelsHidden(stage, hidden);
            auto *toggle = new GlowSwitch(QStringLiteral("Keep a history of links"), stage);
            toggle->setChecked(on);
            toggle->setEnabled(enabled);
            if (focus) {
                toggle->setObjectName(QStringLiteral("focus"));
            }
            toggle->setGeometry(24, 19, hidden ? 38 : 300, 22);
        };
    };
    const QSize switches(350, 60);
    renders.push_back(staged("glow-switch", "off", switches, glow(false, true, false, false)));
    renders.push_back(staged("glow-switch", "on", switches, glow(true, true, false, false)));
    renders.push_back(staged("glow-switch", "disabled", switches, glow(true, false, false, false)));
    renders.push_back(staged("glow-switch", "labels-hidden", switches, glow(true, true, true, false)));
    renders.push_back(staged("glow-switch", "focused", switches, glow(false, true, false, true), true));

    renders.push_back(staged("section-label", "plain", QSize(200, 40), [](QWidget *stage) {
        at(new SectionLabel(QStringLiteral("Last links"), stage), 24, 12);
    }));
    renders.push_back(staged("glass-card", "radius-14-and-10", QSize(360, 130), [](QWidget *stage) {
        Stage::Paint paint = [](QPainter &painter, ColorScheme scheme) {
            GlassCard::paint(painter, QRectF(24, 20, 140, 84), 14, scheme);
            GlassCard::paint(painter, QRectF(196, 20, 140, 84), 10, scheme);
        };
        // A second Stage, in the outer stage's scheme, drawn over the first. It paints its own
        // backdrop and then the two cards: at x 24 with radius 14, and at x 196 with radius 10.
        auto *cards = new Stage(stage->size(), ViewEnv::of(stage).colorScheme, paint);
        cards->setParent(stage);
    }));
    // the card's face is the card colour over its shadow and what lies behind; only its border runs light to dark
    renders.back().probe = [](QWidget &stage, const QImage &image, ColorScheme scheme) -> std::string {
        // Lays `top` over an opaque `below` by its alpha: each channel is top times alpha plus
        // below times one minus alpha.
        const auto over = [](const QColor &top, const QColor &below) {
            const double a = top.alphaF();
            return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
        };
        // The centre of the first card: (24 + 140/2, 20 + 84/2) = (94, 62). Its expected colour is
        // the card over the shadow over the ground, within a distance of 9.
        const QPointF centre(24 + 70, 20 + 42);
        const QColor ground = pixelAt(stage, image, stage, {2, centre.y()});
        const QColor expected =
            over(Surface::card().resolve(scheme), over(GlassCard::shadow(scheme).effectiveColor(), ground));
        const int difference = colorDistance(pixelAt(stage, image, stage, centre), expected);
        return difference <= 9 ? ""
                               : "the card's centre is not the card colour (" + std::to_string(difference) + " off)";
    };
    renders.push_back(staged("backdrop", "window", QSize(360, 200), [](QWidget *stage) {
        auto *window = new EscapeWindow(true);
        // Given the Qt::Widget flag, so it draws as a child inside the stage, covering all of it,
        // rather than as a window of its own.
        window->setParent(stage, Qt::Widget);
        window->setGeometry(stage->rect());
    }));

    // At 520 wide all tools fit; at 330 wide they overflow. The stage is 560 wide either way, and
    // "Done" is passed as a separate list.
    const auto row = [](int width) {
        return [width](QWidget *stage) {
            auto *tools =
                new OverflowToolRow(gallery::tools(), {{QStringLiteral("Done"), "checkmark", true, {}}}, stage);
            tools->setGeometry(20, 15, width, 30);
        };
    };
    renders.push_back(staged("tool-row", "all-fit", QSize(560, 60), row(520)));
    renders.push_back(staged("tool-row", "overflowing", QSize(560, 60), row(330)));

    const auto iconCard = [](bool on) {
        return [on](QWidget *stage) {
            auto *card = new MenuBarIconCard(QStringLiteral("Brantle"), on, stage);
            // The card is 400 wide and as tall as its hint. The "off" stage is 160 high, the "on"
            // stage 110.
            card->setGeometry(20, 16, 400, card->sizeHint().height());
        };
    };
    renders.push_back(staged("menubar-icon-card", "on", QSize(440, 110), iconCard(true)));
    renders.push_back(staged("menubar-icon-card", "off", QSize(440, 160), iconCard(false)));

    const auto rowIcons = [](bool focus) {
        return [focus](QWidget *stage) {
            // Three buttons 36 points apart; "Edit" passes false. Only the third can be named for
            // focus.
            at(new RowIconButton("trash", QStringLiteral("Remove"), true, {}, stage), 20, 12);
            at(new RowIconButton("pencil", QStringLiteral("Edit"), false, {}, stage), 56, 12);
            auto *third = at(new RowIconButton("xmark", QStringLiteral("Clear"), true, {}, stage), 92, 12);
            if (focus) {
                third->setObjectName(QStringLiteral("focus"));
            }
        };
    };
    renders.push_back(staged("row-icon-button", "enabled-and-disabled", QSize(136, 48), rowIcons(false)));
    renders.push_back(staged("row-icon-button", "focused", QSize(136, 48), rowIcons(true), true));

    // A decorated window with the standard main menu installed. Both callbacks do nothing, and
    // unlike `glassWindow` no accent is set.
    renders.push_back({"standard-menus", "menu-bar", [](ColorScheme scheme) {
                           auto window = std::make_unique<EscapeWindow>(true);
                           ViewEnv::setColorScheme(window.get(), scheme);
                           auto *layout = new QVBoxLayout(window.get());
                           layout->addWidget(inked(QStringLiteral("Settings"), scheme));
                           StandardMenus::install(window.get(),
                               StandardMenus::mainMenu(
                                   QStringLiteral("Brantle"),
                                   [] {},
                                   [] {}),
                               true);
                           window->resize(360, 120);
                           return std::unique_ptr<QWidget>(std::move(window));
                       }});
    return renders;
}

} // namespace gallery
