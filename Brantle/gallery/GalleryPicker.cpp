// The picker at the pointer in their named states.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "Brantle/gallery/AppGallery.h"
#include "Brantle/picker/PickerPanel.h"
#include "Brantle/picker/PickerState.h"
#include "Brantle/picker/PickerTile.h"
#include "Brantle/picker/PickerView.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/PanelMotion.h"
#include "GantrixUI/tests/PanelFrames.h"

namespace
{

using brantle::Browsers::Choice;

// Space in points left around the card on every side of its stage.
constexpr int margin = 24;

// An application icon stand-in: a rounded square in the application's colour with its initial.
QIcon appIcon(QColor color, QChar initial)
{
    // Draws into a transparent 128-pixel square: a rounded square inset 8 pixels with 26-pixel
    // corners, shaded from a lighter tone at the top to the given colour at the bottom, with the
    // initial centred in bold 64-pixel white.
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient fill(0, 0, 0, 128);
    fill.setColorAt(0, color.lighter(130));
    fill.setColorAt(1, color);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 128, 128), Qt::AlignCenter, QString(initial));
    return QIcon(pixmap);
}

// One known application: its ID, its shown name, and the colour its icon is drawn in.
struct App {
    std::string id;
    std::string name;
    QColor color;
};

// Built once on the first call. card() draws an icon for each entry, and firstApps cycles through
// the entries in this order.
const std::vector<App> &apps()
{
    static const std::vector<App> list{
        {"org.mozilla.firefox", "Firefox", QColor(0xE6, 0x60, 0x00)},
        {"com.google.Chrome", "Chrome", QColor(0x1A, 0x73, 0xE8)},
        {"com.brave.Browser", "Brave", QColor(0xFB, 0x54, 0x2B)},
        {"org.chromium.Chromium", "Chromium", QColor(0x4C, 0x8B, 0xF5)},
        {"com.microsoft.edgemac", "Microsoft Edge", QColor(0x0C, 0x9E, 0x8F)},
        {"com.vivaldi.Vivaldi", "Vivaldi", QColor(0xEF, 0x39, 0x39)},
        {"com.operasoftware.Opera", "Opera", QColor(0xCC, 0x0F, 0x16)},
        {"org.gnome.Epiphany", "Web", QColor(0x35, 0x84, 0xE4)},
        {"org.kde.falkon", "Falkon", QColor(0x3D, 0xAE, 0xE9)},
        {"org.qutebrowser.qutebrowser", "qutebrowser", QColor(0x6B, 0x5B, 0x95)},
        {"io.gitlab.librewolf", "LibreWolf", QColor(0x00, 0x6E, 0xC2)},
        {"org.torproject.torbrowser", "Tor Browser", QColor(0x7D, 0x4E, 0x98)},
        {"net.waterfox.Waterfox", "Waterfox", QColor(0x1F, 0x8F, 0xD6)},
        {"one.ablaze.floorp", "Floorp", QColor(0x2B, 0x6C, 0xB0)},
    };
    return list;
}

Choice appChoice(const App &app)
{
    // A target with no profile. The app's name fills both text fields of the choice.
    return Choice{brantle::Target{app.id, std::nullopt, false, false}, app.name, app.name};
}

Choice profileChoice(const App &app, std::string profile)
{
    // The braced list evaluates left to right, so profile is copied into the Target before it is
    // moved into the choice's first text. The app's name becomes the second text.
    return Choice{brantle::Target{app.id, profile, false, false}, std::move(profile), app.name};
}

// One picker request: the link, the choices offered, the remember switch, the index of the focused
// tile, and an optional index of a chosen tile.
struct Ask {
    std::string link = "https://www.example.com/docs/getting-started";
    std::vector<Choice> choices;
    bool remember = false;
    int focus = 0;
    std::optional<int> chosen = std::nullopt;
};

// Takes entries in order and wraps around past the end of apps(). For example, a count of 30 gives
// the fourteen entries twice, then entries 0 and 1.
std::vector<Choice> firstApps(std::size_t count)
{
    std::vector<Choice> choices;
    for (std::size_t i = 0; i < count; ++i) {
        choices.push_back(appChoice(apps()[i % apps().size()]));
    }
    return choices;
}

// The card for `ask` in `holder`, fitted to a wide screen; its state lives in `holder`.
brantle::PickerRoot *card(QWidget &holder, const Ask &ask)
{
    // The state and root are both children of holder and die with it. Icons are registered before
    // the request is set, so each tile's app ID already has an icon.
    auto *pickerState = new brantle::PickerState(&holder);
    for (const App &app : apps()) {
        pickerState->icons.emplace(app.id, appIcon(app.color, QString::fromStdString(app.name).at(0)));
    }
    auto *root = new brantle::PickerRoot(*pickerState, brantle::PickerActions{}, &holder);
    // The link is parsed twice: once for the Request and once for the request's own URL.
    // Dereferencing each result requires the link to parse.
    pickerState->setRequest(brantle::PickerRequest{brantle::Request{*gantrix::Url::parse(ask.link), {}, {}},
        *gantrix::Url::parse(ask.link),
        ask.choices});
    pickerState->setFocus(ask.focus);
    pickerState->setRemember(ask.remember);
    gantrix::ViewEnv::setOffscreen(&holder, true);
    pickerState->setChosen(ask.chosen);
    return root;
}

// The card on a stage, as the panel shows it, the footer on one line unless the screen is too narrow.
gallery::Render picker(std::string state, Ask ask)
{
    // Builds the card and fits it to a 1264-point width, then grows the stage by margin on every
    // side. A card fitted to 400 by 300 gets a 448 by 348 stage with the card at (24, 24).
    return {"picker", std::move(state), [ask](gantrix::ColorScheme scheme) -> std::unique_ptr<QWidget> {
                auto holder = std::make_unique<QWidget>();
                gantrix::ViewEnv::setColorScheme(holder.get(), scheme);
                brantle::PickerRoot *root = card(*holder, ask);
                const QSize size = root->fit(1264);
                auto stage = std::make_unique<gallery::Stage>(size + QSize(2 * margin, 2 * margin), scheme);
                gantrix::ViewEnv::setOffscreen(stage.get(), true);
                // Once reparented, the stage owns holder, so release() hands over the pointer
                // instead of letting unique_ptr delete it at return.
                holder->setParent(stage.get());
                holder->setGeometry(margin, margin, size.width(), size.height());
                holder.release()->show();
                root->setGeometry(0, 0, size.width(), size.height());
                return stage;
            }};
}

// The picker's own window held at a moment of its entrance (grow and fade in milliseconds), growing from a pointer
// a third of the way along its top edge: tiles, texts and the switch are scaled and faded with the glass.
gallery::Render entrance(std::string state, int growMs, int fadeInMs)
{
    gallery::Render made{"picker",
        std::move(state),
        [growMs, fadeInMs](gantrix::ColorScheme scheme) -> std::unique_ptr<QWidget> {
            // The panel itself is the returned picture; the card fills it through a margin-free
            // layout at the size fitted for a 1264-point width.
            auto panel = std::make_unique<brantle::KeyPanel>();
            gantrix::ViewEnv::setColorScheme(panel.get(), scheme);
            brantle::PickerRoot *root = card(*panel, Ask{.choices = firstApps(5)});
            auto *layout = new QVBoxLayout(panel.get());
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(root);
            panel->setFixedSize(root->fit(1264));
            // Motion is forced to run only while the entrance starts and its frames are held. It
            // is then reset to nullopt so later renders see no override.
            gantrix::Motion::setStillOverride(false);
            auto *motion = new gantrix::PanelMotion(panel.get());
            // The growth starts from the point 0.33 of the width along the top edge.
            motion->show(panel.get(), false, false, brantle::PickerPanel::growFrom, QPointF(0.33, 0));
            // Holds the grow and fade-in layers at the given milliseconds. "grow-start" holds grow
            // at 0 and fade-in at 180; "fading-in" holds both at 60.
            PanelFrames::hold(*panel, gantrix::PanelLayer::growKey, growMs);
            PanelFrames::hold(*panel, gantrix::PanelLayer::fadeInKey, fadeInMs);
            gantrix::Motion::setStillOverride(std::nullopt);
            return panel;
        }};
    // The probe ignores the captured image and returns PanelFrames::drawnAsItsLayer's message for
    // the panel.
    made.probe = [](QWidget &panel, const QImage &, gantrix::ColorScheme) {
        return PanelFrames::drawnAsItsLayer(panel);
    };
    return made;
}

} // namespace

std::vector<gallery::Render> gallery::pickerRenders()
{
    std::vector<Render> renders;
    // Positional initialisation: the link first, then a single choice.
    renders.push_back(picker("choices-1", Ask{"mailto:someone@example.com", firstApps(1)}));
    renders.push_back(picker("choices-3", Ask{.choices = firstApps(3)}));
    renders.push_back(picker("choices-9", Ask{.choices = firstApps(9), .focus = 4}));
    renders.push_back(picker("choices-14", Ask{.choices = firstApps(14), .focus = 11}));
    // Thirty choices repeat the fourteen apps, and focus 27 falls near the end of the list.
    renders.push_back(picker("choices-30-scrolled", Ask{.choices = firstApps(30), .focus = 27}));
    // The first and third choices carry very long names, and the third has a profile "p" with no
    // matching app entry of its own.
    renders.push_back(picker("long-names",
        Ask{"https://a-very-long-host-name.subdomain.of.an.example-company-with-a-long-name.com/path",
            {Choice{brantle::Target{"com.google.Chrome", std::nullopt, false, false},
                 "Google Chrome for Testing (Development Channel Build)",
                 "Google Chrome for Testing"},
                appChoice(apps()[0]),
                Choice{brantle::Target{"org.mozilla.firefox", std::string("p"), false, false},
                    "Work profile with an uncommonly long name that cannot fit",
                    "Firefox"}}}));
    renders.push_back(picker("profiles",
        Ask{.choices = {appChoice(apps()[0]),
                profileChoice(apps()[1], "Personal"),
                profileChoice(apps()[1], "Work"),
                profileChoice(apps()[1], "école"),
                profileChoice(apps()[2], "Banking")},
            .focus = 2}));
    renders.push_back(picker("remember-on", Ask{.choices = firstApps(4), .remember = true}));
    renders.push_back(picker("chosen", Ask{.choices = firstApps(4), .focus = 2, .chosen = 2}));
    // a grown tile at the outer edge of the widest grid shows whole: its ring passes the grid's padding
    renders.push_back(picker("chosen-outer", Ask{.choices = firstApps(6), .focus = 0, .chosen = 0}));
    // Attached to the most recently pushed render, "chosen-outer".
    renders.back().probe = [](QWidget &stage, const QImage &image, gantrix::ColorScheme) -> std::string {
        const auto *view = stage.findChild<brantle::PickerView *>();
        if (view == nullptr || view->tiles().empty()) {
            return "no tiles";
        }
        const brantle::ChoiceTile &tile = *view->tiles().front();
        // the grown ring's outer column, 3 points left of the tile (the grid's padding is 2), against the card 8 left
        const double middle = tile.height() / 2.0;
        const QColor ring = gallery::pixelAt(stage, image, tile, {-3, middle});
        const QColor card = gallery::pixelAt(stage, image, tile, {-8, middle});
        const int difference = gallery::colorDistance(ring, card);
        // Passing needs a colour distance of at least 40 between ring and card, stricter than the
        // 12 the onboarding and rules probes use.
        return difference >= 40 ? ""
                                : "the grown tile's ring is cut on its outer side (" + std::to_string(difference) + ")";
    };
    // No choices at all, for a file link.
    renders.push_back(picker("nothing", Ask{"file:///home/sam/Documents/report.pdf", {}}));
    renders.push_back(picker("mail-subject", Ask{"mailto:sam@example.com?subject=Lunch%20on%20Friday", firstApps(2)}));
    // Both entrance states show five choices.
    renders.push_back(entrance("grow-start", 0, 180));
    renders.push_back(entrance("fading-in", 60, 60));
    return renders;
}
