// The settings cards, rows, tab scroll and shell, the kit's General and About tabs and the report sheet in their
// named states.
#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "BuildPaths.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Bundle.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/gallery/Gallery.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/AboutSettingsTab.h"
#include "GantrixUI/settings/DiagnosticsSheet.h"
#include "GantrixUI/settings/GeneralSettingsTab.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "GantrixUI/settings/SettingsShell.h"

using namespace gantrix;

namespace gallery
{

namespace
{

/// A card of the usual rows: two switches, one of them on, and a row ending in a button.
SettingsCard *startupCard()
{
    // Each call builds a new card, so the column in cards() and the shell's General pane each hold
    // their own copy; the first switch is bound to a held true and the second to a held false, so
    // they draw on and off.
    auto *card = new SettingsCard(QStringLiteral("Startup"));
    card->addRow(new SettingsSwitch(QStringLiteral("Start at login"),
        QStringLiteral("Brantle starts when you log in to this computer."),
        Binding<bool>::held(true)));
    card->addRow(new SettingsSwitch(QStringLiteral("Show the tray icon"), std::nullopt, Binding<bool>::held(false)));
    card->addRow(new SettingsRow(QStringLiteral("Updates"),
        QStringLiteral("Updates aren't set up in this build yet."),
        new PillButton(QStringLiteral("Check now"), false, false)));
    return card;
}

// A card built with no title, holding one row with no detail line and no trailing control: the
// "untitled-one-row" state on its own, and the odd entries of cards().
SettingsCard *aboutCard()
{
    auto *card = new SettingsCard();
    card->addRow(new SettingsRow(QStringLiteral("Version 2.1 (214)"), std::nullopt));
    return card;
}

/// A column of cards, 16 apart.
QWidget *cards(int count)
{
    // The column is returned without a parent; the caller's layout adopts it, and with it every
    // card below.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // Zero margins leave the side padding to whoever holds the column, such as scrollOf() or the
    // stage's 18-point margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (int i = 0; i < count; ++i) {
        // Even indices take startupCard() and odd ones aboutCard(), so count 3 gives startup,
        // about, startup; the cast gives both branches of the conditional one type.
        layout->addWidget(i % 2 == 0 ? static_cast<QWidget *>(startupCard()) : aboutCard());
    }
    return column;
}

// Wraps a builder into a Render whose maker runs once per colour scheme, so each scheme gets a
// fresh stage and fresh widgets from build.
Render onStage(std::string piece, std::string state, QSize size, std::function<QWidget *()> build)
{
    return Render{std::move(piece), std::move(state), [size, build](ColorScheme scheme) {
                      auto stage = std::make_unique<Stage>(size, scheme);
                      // Both flags are set on the stage before anything is added, so every piece
                      // built below sits under an offscreen, glass-presented stage.
                      ViewEnv::setOffscreen(stage.get(), true);
                      ViewEnv::setSettingsGlass(stage.get(), true);
                      auto *layout = new QVBoxLayout(stage.get());
                      layout->setContentsMargins(18, 18, 18, 18);
                      // Top alignment plus the stretch after it keep the piece at its own height
                      // at the top, with the spare height of the stage left empty below it.
                      layout->addWidget(build(), 0, Qt::AlignTop);
                      layout->addStretch(1);
                      stage->show();
                      // The Stage is handed back as a plain QWidget; the caller owns it and,
                      // through Qt parenting, everything build() made.
                      return std::unique_ptr<QWidget>(std::move(stage));
                  }};
}

/// A tab scroll whose screens allow `limit` points of height, its cards padded at the sides as a settings window
/// pads them (the scroll area cuts what lies past its content, shadows included).
QWidget *scrollOf(int count, double limit)
{
    // The override replaces the screen heights the scroll would otherwise read, so the render does
    // not depend on the displays of the machine it runs on.
    auto *scroll = new TabScroll;
    // One screen height of limit + 160 is given: 380 becomes 540 for "fits" and 300 becomes 460
    // for "scrolls-and-fades". Those two states differ only in this limit and in their card count
    // of two or three.
    scroll->setScreenHeightsOverride(std::vector<double>{limit + 160});
    auto *padded = new QWidget;
    auto *sides = new QVBoxLayout(padded);
    // The 18-point side margins keep the cards' shadows inside the scroll's content, since the
    // scroll area cuts anything past it.
    sides->setContentsMargins(18, 0, 18, 0);
    sides->addWidget(cards(count));
    scroll->setContent(padded);
    return scroll;
}

// The shell's page type in the "settings-shell" render; its two values are the tabs listed and
// switched there.
enum class Pane {
    general,
    about,
};

/// The system calls of a computer whose login item is in `status`; changing it fails when `fails`.
MacCalls calls(LoginItem::Status status, bool fails)
{
    // Each member is filled with a stub, so a tab reading the login status or calling out through
    // these calls never reaches the real system.
    MacCalls calls;
    calls.loginStatus = [status] {
        return status;
    };
    // The argument is ignored: with fails set every change returns a platform error with the
    // message "refused", otherwise an empty success, whatever state is asked for.
    calls.setLogin = [fails](bool) -> Expected<void> {
        if (fails) {
            return Error{ErrorKind::platform, "refused"};
        }
        return {};
    };
    calls.openLoginItems = [] {};
    calls.open = [](const Url &) {};
    return calls;
}

/// A tab on a stage of `size` in the settings window's glass (or plain) presentation.
Render tabOnStage(std::string piece,
    std::string state,
    QSize size,
    bool glass,
    MacCalls system,
    std::function<QWidget *()> build,
    std::function<void(QWidget &)> then = {})
{
    // Everything is captured by copy, so the Render outlives this call, and each scheme's call
    // runs build again and gets a fresh tab.
    return Render{std::move(piece), std::move(state), [=](ColorScheme scheme) {
                      // The application-wide window icon is set on every call, before the tab is
                      // built, so whatever the tab reads from it is in place.
                      QApplication::setWindowIcon(
                          QIcon(QStringLiteral(BRANTLE_SOURCE_DIR "/Brantle/Resources/com.gantrix.Brantle.svg")));
                      auto stage = std::make_unique<Stage>(size, scheme);
                      ViewEnv::setOffscreen(stage.get(), true);
                      ViewEnv::setSettingsGlass(stage.get(), glass);
                      // The stubbed system calls are put on the stage before build() runs, so the
                      // tab reaches them through its view environment.
                      ViewEnv::setMacCalls(stage.get(), system);
                      auto *layout = new QVBoxLayout(stage.get());
                      layout->setContentsMargins(18, 18, 18, 18);
                      QWidget *tab = build();
                      layout->addWidget(tab);
                      layout->addStretch(1);
                      // The stage is shown before then runs, so the hook acts on a laid-out,
                      // visible tab; it receives the same widget build() returned.
                      stage->show();
                      if (then) {
                          then(*tab);
                      }
                      return std::unique_ptr<QWidget>(std::move(stage));
                  }};
}

/// The host's own rows above the kit's.
QWidget *hostRows()
{
    // Stands for rows the host app adds to the General tab; general() passes this card only when
    // host is set, otherwise nullptr.
    auto *card = new SettingsCard;
    card->addRow(new SettingsSwitch(QStringLiteral("Show the tray icon"),
        QStringLiteral("The icon opens the panel with your browsers."),
        Binding<bool>::held(true)));
    card->addRow(
        new SettingsSwitch(QStringLiteral("Remove tracking from links"), std::nullopt, Binding<bool>::held(false)));
    return card;
}

GeneralSettingsTab *general(bool configured, bool host)
{
    // The first field of the first argument is configured, and the last argument is the host card
    // or nullptr; the remaining arguments are the same in every state.
    return new GeneralSettingsTab({configured, true, [] {}}, true, host ? hostRows() : nullptr);
}

/// The application the About tab describes: every owner key set, released on 14 March 2025.
const AppContext &aboutContext(bool complete)
{
    // Runs on every call, before the statics below; the version and build registered here match
    // the "2.1" and "214" that sampleReport passes.
    Bundle::registerMainInfo({{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "214"}});
    // Both contexts are function-local statics, built once on the first call whatever complete is,
    // so the reference returned stays valid for every later render and sheet.
    static const auto full = std::make_unique<AppContext>("com.gantrix.Brantle",
        AccentPair::brantle(),
        OwnerConfig::fromDictionary({{"CFBundleName", "Brantle"},
            {"GXQuibName", "Quib"},
            {"GXSupportEmail", "support@example.org"},
            {"GXSiteURL", "https://example.org/brantle"},
            {"GXVaribinURL", "https://example.org/quib"},
            {"GXReleaseDate", "2025-03-14"}}),
        std::vector<std::string>{},
        false);
    // The bare context sets only the bundle and Quib names, so no support address, site, link or
    // release date reaches the tab or sheet that uses it.
    static const auto bare = std::make_unique<AppContext>("com.gantrix.Brantle",
        AccentPair::brantle(),
        OwnerConfig::fromDictionary({{"CFBundleName", "Brantle"}, {"GXQuibName", "Quib"}}),
        std::vector<std::string>{},
        false);
    // complete chooses full; sheetRender passes its addressed flag here, so "without-address" gets
    // the bare context.
    return complete ? *full : *bare;
}

AboutSettingsTab *about(bool complete)
{
    // The complete flag goes both to the context and as the constructor's last argument; the field
    // provider always returns the one "Default browser" field.
    auto *tab = new AboutSettingsTab(
        aboutContext(complete),
        QStringLiteral("Brantle opens every link in the browser and profile your rules choose."),
        std::nullopt,
        [] {
            return Diagnostics::Fields{{"Default browser", "yes"}};
        },
        complete);
    // The loader ignores its first two arguments and calls done right away, so both apps are
    // present when the tab is first drawn, with no request made.
    tab->setCatalogLoader([](auto, auto, auto done) {
        const auto app = [](const char *id, const char *name, const char *line, const char *url) {
            // The parse result is dereferenced without a check, so each URL literal passed to app
            // must parse.
            return QuibCatalog::App{id, name, line, *Url::parse(url)};
        };
        done({app("com.gantrix.Lumen", "Lumen", "Screen captures you can find again.", "https://example.org/lumen"),
            app("com.gantrix.Tally",
                "Tally",
                "Counts what your disk holds, folder by folder.",
                "https://example.org/tally")});
    });
    return tab;
}

QString sampleReport()
{
    // The third member is a list of four timestamped log lines, and the last member is left empty.
    Diagnostics::Machine machine{"Debian GNU/Linux 13 (trixie), Linux 6.12.9",
        "Framework Laptop 13",
        {"09:12:03 links: link from org.gnome.Evolution kind web: https://example.org/news",
            "09:12:03 links: rule \"Work\" sends it to Firefox (work)",
            "09:14:40 store: saved ~/.config/com.gantrix.Brantle/settings.json",
            "09:20:11 browsers: 5 browsers, 9 profiles"},
        {}};
    // The report text is made by Diagnostics::report from the app name, version, build, three
    // fields and the machine above, then turned into a QString for the sheet.
    return QString::fromStdString(Diagnostics::report("Brantle",
        "2.1",
        "214",
        {{"Default browser", "yes"}, {"Browsers", "5"}, {"Rules", "12"}},
        machine));
}

/// The report sheet, just after Copy when `copied`; `addressed` with a support address to mail it to.
Render sheetRender(std::string state, bool copied, bool addressed = true)
{
    return Render{"report-sheet", std::move(state), [copied, addressed](ColorScheme scheme) {
                      // addressed chooses the context: full gives the sheet a support address,
                      // bare gives none.
                      auto sheet = std::make_unique<DiagnosticsSheet>(aboutContext(addressed), sampleReport());
                      ViewEnv::setColorScheme(sheet.get(), scheme);
                      ViewEnv::setAccent(sheet.get(), Accent(AccentPair::brantle()));
                      ViewEnv::setOffscreen(sheet.get(), true);
                      ViewEnv::setMacCalls(sheet.get(), calls(LoginItem::Status::off, false));
                      // The scheduler is replaced by one that ignores its arguments, so any work
                      // the sheet schedules is dropped and the captured frame keeps the state that
                      // copy() left.
                      sheet->setSchedule([](auto, auto) {});
                      sheet->show();
                      if (copied) {
                          // copy() runs after show(), so the "copied" state is what the sheet
                          // shows after a real Copy.
                          sheet->copy();
                      }
                      return std::unique_ptr<QWidget>(std::move(sheet));
                  }};
}

} // namespace

std::vector<Render> kitSettingsRenders()
{
    // The order of push_back sets the order of the renders, and each probe is put on list.back(),
    // so a probe must come straight after the render it checks.
    std::vector<Render> list;
    list.push_back(onStage("settings-card", "rows", {460, 300}, [] {
        return cards(1);
    }));
    // the card's shadow falls outside it, below its edge, wherever the card's own widget ends
    list.back().probe = [](QWidget &stage, const QImage &image, ColorScheme scheme) -> std::string {
        // The card is looked up in the built tree rather than captured, since the probe only gets
        // the stage and its image.
        const auto *card = stage.findChild<SettingsCard *>();
        if (card == nullptr || scheme == ColorScheme::dark) {
            // A missing card is a fault; the dark scheme returns an empty string, which passes,
            // with nothing measured.
            return card == nullptr ? "no card" : ""; // the dark scheme's shadow is clear
        }
        // A point centred across the card and 3 points below its bottom edge, in the card's own
        // coordinates; pixelAt reads it relative to the card.
        const QPointF under(card->width() / 2.0, card->height() + 3);
        const QColor shadow = pixelAt(stage, image, *card, under);
        // The ground is read at x = 2 on the same stage row, found by mapping the sampled point
        // into stage coordinates.
        const QColor ground = pixelAt(stage, image, stage, QPointF(2, card->mapTo(&stage, under.toPoint()).y()));
        const int difference = colorDistance(shadow, ground);
        // A distance of 12 or more counts as a shadow; anything less returns a message carrying
        // the distance measured.
        return difference >= 12 ? "" : "no shadow 3 points below the card (" + std::to_string(difference) + ")";
    };
    list.push_back(onStage("settings-card", "untitled-one-row", {460, 110}, [] {
        return aboutCard();
    }));
    list.push_back(onStage("tab-scroll", "fits", {460, 420}, [] {
        return scrollOf(2, 380);
    }));
    list.push_back(onStage("tab-scroll", "scrolls-and-fades", {460, 340}, [] {
        return scrollOf(3, 300);
    }));
    list.push_back(Render{"settings-shell", "general", [](ColorScheme scheme) {
                              // The selected page lives in a shared_ptr, so the getter and setter
                              // lambdas share it and it outlives this maker call; each scheme
                              // starts again on General.
                              auto pane = std::make_shared<Pane>(Pane::general);
                              auto shell = std::make_unique<SettingsShell>(QStringLiteral("Brantle"),
                                  std::vector<Pane>{Pane::general, Pane::about},
                                  Binding<Pane>{[pane] {
                                                    return *pane;
                                                },
                                      [pane](const Pane &p) {
                                          *pane = p;
                                      }},
                                  std::function<QString(const Pane &)>([](const Pane &p) {
                                      return p == Pane::general ? QStringLiteral("General") : QStringLiteral("About");
                                  }),
                                  520,
                                  std::function<QWidget *(const Pane &)>([](const Pane &p) {
                                      return p == Pane::general ? cards(1) : static_cast<QWidget *>(aboutCard());
                                  }));
                              // The shell gets its scheme, accent and offscreen flag directly,
                              // where the tab renders get theirs from a Stage.
                              ViewEnv::setColorScheme(shell.get(), scheme);
                              ViewEnv::setAccent(shell.get(), Accent(AccentPair::brantle()));
                              ViewEnv::setOffscreen(shell.get(), true);
                              shell->show();
                              return std::unique_ptr<QWidget>(std::move(shell));
                          }});
    const QSize tabSize(560, 420);
    // Status on with a working setter; general(true, true) also adds the host rows.
    list.push_back(tabOnStage("general-tab", "glass", tabSize, true, calls(LoginItem::Status::on, false), [] {
        return general(true, true);
    }));
    // With the status needing approval and configured false, this state shows the tab while
    // approval is pending.
    list.push_back(tabOnStage("general-tab",
        "glass-waiting-for-approval",
        {560, 300},
        true,
        calls(LoginItem::Status::needsApproval, false),
        [] {
            return general(false, false);
        }));
    list.push_back(tabOnStage(
        "general-tab",
        "glass-change-failed",
        {560, 260},
        true,
        calls(LoginItem::Status::off, true),
        [] {
            return general(true, false);
        },
        [](QWidget &tab) {
            // The switch is set after the stage is shown; the stubbed setter fails, so the tab
            // shows the state after a refused change.
            static_cast<GeneralSettingsTab &>(tab).setLoginSwitch(true);
        }));
    list.push_back(tabOnStage(
        "general-tab",
        "plain",
        {560, 300},
        false,
        calls(LoginItem::Status::needsApproval, true),
        [] {
            return general(false, false);
        },
        [](QWidget &tab) {
            // The plain presentation pairs a needs-approval status with a failing setter and turns
            // the switch off after showing.
            static_cast<GeneralSettingsTab &>(tab).setLoginSwitch(false);
        }));
    // The tall stages give room for the complete About tab with its catalog apps; the tab without
    // support data fits in 380.
    list.push_back(tabOnStage("about-tab", "glass", {560, 760}, true, calls(LoginItem::Status::off, false), [] {
        return about(true);
    }));
    list.push_back(
        tabOnStage("about-tab", "glass-without-support", {560, 380}, true, calls(LoginItem::Status::off, false), [] {
            return about(false);
        }));
    list.push_back(tabOnStage("about-tab", "plain", {560, 820}, false, calls(LoginItem::Status::off, false), [] {
        return about(true);
    }));
    // each app's name and its "Download" stand on one baseline (read on the letters without descenders)
    list.back().probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        // Collects every button on the stage whose text is exactly "Download".
        std::vector<const QAbstractButton *> downloads;
        for (const QAbstractButton *button : stage.findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("Download")) {
                downloads.push_back(button);
            }
        }
        // The first string of each pair finds the label, and the second sets the measured width:
        // "Tally" is read only over "Tall", so its descending y does not lower the ink box.
        const std::pair<QString, QString> names[] = {{QStringLiteral("Lumen"), QStringLiteral("Lumen")},
            {QStringLiteral("Tally"), QStringLiteral("Tall")}};
        // The count must equal the two names, and the probe assumes the i-th Download found lines
        // up with the i-th name.
        if (downloads.size() != std::size(names)) {
            return "not one Download per app";
        }
        std::string faults;
        for (std::size_t i = 0; i < downloads.size(); ++i) {
            const QLabel *name = nullptr;
            // When several labels share the text, the last match in findChildren order is kept.
            for (const QLabel *label : stage.findChildren<QLabel *>()) {
                name = label->text() == names[i].first ? label : name;
            }
            if (name == nullptr) {
                return "no name " + names[i].first.toStdString();
            }
            // The name's ink box is cut to the width of the prefix, with the label's full height.
            const int letters = QFontMetrics(name->font()).horizontalAdvance(names[i].second);
            const std::string fault = sameBaseline(names[i].first.toStdString() + " and its Download",
                inkBox(stage, image, *name, QRect(0, 0, letters, name->height())),
                inkBox(stage, image, *downloads[i]));
            // Results are joined with "; " only between two faults: an empty fault adds nothing,
            // and the first fault is added with no separator.
            faults += faults.empty() || fault.empty() ? fault : "; " + fault;
        }
        return faults;
    };
    list.push_back(sheetRender("report", false));
    // the report sits in the desktop's own text field colours: its background inside, its separator around
    list.back().probe = [](QWidget &sheet, const QImage &image, ColorScheme) -> std::string {
        // The plain text edit's parent widget is taken as the field's frame, and both colours are
        // read on the frame.
        const auto *text = sheet.findChild<QPlainTextEdit *>();
        const QWidget *frame = text != nullptr ? text->parentWidget() : nullptr;
        if (frame == nullptr) {
            return "no report";
        }
        // The fill is read at the frame's centre, 12 points above its bottom, and the edge on its
        // top row at the centre.
        const QPointF inside(frame->width() / 2.0, frame->height() - 12.0);
        const int fill = colorDistance(pixelAt(sheet, image, *frame, inside), sheet.palette().color(QPalette::Base));
        const int edge = colorDistance(pixelAt(sheet, image, *frame, {frame->width() / 2.0, 0}),
            sheet.palette().color(QPalette::Mid));
        // The fill must be within 6 of the palette's Base colour and the edge within 12 of Mid,
        // otherwise both distances are reported.
        return fill <= 6 && edge <= 12 ? ""
                                       : "the field is " + std::to_string(fill) + " from the text background, its edge "
                + std::to_string(edge) + " from the separator";
    };
    list.push_back(sheetRender("copied", true));
    list.push_back(sheetRender("without-address", false, false));
    return list;
}

} // namespace gallery
