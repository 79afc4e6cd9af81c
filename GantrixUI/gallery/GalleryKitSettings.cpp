// The settings cards, rows, tab scroll and shell in their named states.
#include <QVBoxLayout>

#include "GantrixUI/GlassBasics.h"
#include "GantrixUI/SettingsCard.h"
#include "GantrixUI/SettingsShell.h"
#include "GantrixUI/gallery/Gallery.h"

using namespace gantrix;

namespace gallery
{

namespace
{

/// A card of the usual rows: two switches, one of them on, and a row ending in a button.
SettingsCard *startupCard()
{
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

SettingsCard *aboutCard()
{
    auto *card = new SettingsCard();
    card->addRow(new SettingsRow(QStringLiteral("Version 2.1 (214)"), std::nullopt));
    return card;
}

/// A column of cards, 16 apart.
QWidget *cards(int count)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (int i = 0; i < count; ++i) {
        layout->addWidget(i % 2 == 0 ? static_cast<QWidget *>(startupCard()) : aboutCard());
    }
    return column;
}

Render onStage(std::string piece, std::string state, QSize size, std::function<QWidget *()> build)
{
    return Render{std::move(piece), std::move(state), [size, build](ColorScheme scheme) {
                      auto stage = std::make_unique<Stage>(size, scheme);
                      ViewEnv::setOffscreen(stage.get(), true);
                      ViewEnv::setSettingsGlass(stage.get(), true);
                      auto *layout = new QVBoxLayout(stage.get());
                      layout->setContentsMargins(18, 18, 18, 18);
                      layout->addWidget(build(), 0, Qt::AlignTop);
                      layout->addStretch(1);
                      stage->show();
                      return std::unique_ptr<QWidget>(std::move(stage));
                  }};
}

/// A tab scroll whose screens allow `limit` points of height.
QWidget *scrollOf(int count, double limit)
{
    auto *scroll = new TabScroll;
    scroll->setScreenHeightsOverride(std::vector<double>{limit + 160});
    scroll->setContent(cards(count));
    return scroll;
}

enum class Pane {
    general,
    about,
};

} // namespace

std::vector<Render> kitSettingsRenders()
{
    std::vector<Render> list;
    list.push_back(onStage("settings-card", "rows", {460, 300}, [] {
        return cards(1);
    }));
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
                              ViewEnv::setColorScheme(shell.get(), scheme);
                              ViewEnv::setAccent(shell.get(), Accent(AccentPair::brantle()));
                              ViewEnv::setOffscreen(shell.get(), true);
                              shell->show();
                              return std::unique_ptr<QWidget>(std::move(shell));
                          }});
    return list;
}

} // namespace gallery
