// The settings row of one kind of link's fallback: the picker or one application, and which application.
#include "Brantle/settings/FallbackPicker.h"

#include <utility>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/FallbackChoice.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/settings/SettingsCard.h"

namespace brantle
{

// m_model is a QPointer, and every lambda below holds its own QPointer copy. Each one checks that
// copy before touching the model, so a model destroyed first turns reads into defaults and writes
// into nothing.
FallbackPicker::FallbackPicker(BrantleModel &model, LinkKind kind, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_kind(std::move(kind))
{
    const bool isWeb = m_kind == LinkKind::web();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    column->addWidget(new gantrix::RowTitle(QString::fromStdString(Words::noRuleMatches()),
        QString::fromStdString(Words::fallbackDetail())));

    QPointer<BrantleModel> weak = m_model;
    const LinkKind chosenKind = m_kind;
    // The options are true then false, so the show-picker chip comes first. With the model gone,
    // the getter reports true. The setter passes the current choices to withShowPicker along with
    // the new flag.
    m_chips = new gantrix::ChipPicker(QString::fromStdString(Words::noRuleMatches()),
        std::vector<bool>{true, false},
        gantrix::Binding<bool>{[weak, chosenKind] {
                                   return weak ? FallbackChoice::current(weak->settings(), chosenKind).showPicker
                                               : true;
                               },
            [weak, chosenKind](const bool &show) {
                if (weak) {
                    weak->setSettings(FallbackChoice::withShowPicker(weak->settings(),
                        chosenKind,
                        show,
                        FallbackChoice::choices(*weak, chosenKind)));
                }
            }},
        std::function<QString(const bool &)>([isWeb](const bool &show) {
            return QString::fromStdString(FallbackChoice::chipLabel(show, isWeb));
        }));
    column->addWidget(m_chips, 0, Qt::AlignLeft);

    m_menuRow = new QHBoxLayout;
    m_menuRow->setContentsMargins(0, 0, 0, 0);
    const QString title = QString::fromStdString(isWeb ? Words::fallbackBrowser() : Words::fallbackApp());
    m_menuRow->addWidget(new gantrix::InkLabel(title, gantrix::Font::plain13(), gantrix::Ink::primary()));
    m_menuRow->addStretch(1);
    column->addLayout(m_menuRow);

    // The application menu is not built here. m_menu stays null until the first refresh creates
    // it.
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        refresh();
    });
    model.subscribe(&BrantleModel::appsChanged, this, [this](const std::vector<AppInfo> &) {
        refresh();
    });
}

void FallbackPicker::refresh()
{
    if (!m_model) {
        return;
    }
    m_chips->refresh();
    const auto offered = FallbackChoice::choices(*m_model, m_kind);
    const std::string notSet = FallbackChoice::notSetLabel(*m_model, m_kind);
    // The menu is rebuilt when it does not exist yet, or when the offered choices or the not-set
    // label differ from those it was built from. Otherwise only the shown selection is redrawn.
    if (m_menu == nullptr || offered != m_shownChoices || notSet != m_shownNotSet) {
        m_shownChoices = offered;
        m_shownNotSet = notSet;
        rebuildMenu();
        return;
    }
    m_menu->refresh();
}

void FallbackPicker::rebuildMenu()
{
    // The first option is nullopt, the not-set entry, followed by each choice's target in order.
    // Example: two offered browsers give three options, with nullopt first.
    std::vector<std::optional<Target>> options{std::nullopt};
    for (const Browsers::Choice &choice : m_shownChoices) {
        options.emplace_back(choice.target);
    }
    QPointer<BrantleModel> weak = m_model;
    const LinkKind kind = m_kind;
    // The label keeps copies of the choices and the not-set label this menu was built from. When
    // the model is gone, an application's id stands in for its name.
    auto label = [weak, choices = m_shownChoices, notSet = m_shownNotSet](const std::optional<Target> &target) {
        return QString::fromStdString(
            FallbackChoice::targetLabel(target, choices, notSet, [weak](const std::string &id) {
                return weak ? weak->catalog().appName(id) : id;
            }));
    };
    const QString title =
        QString::fromStdString(kind == LinkKind::web() ? Words::fallbackBrowser() : Words::fallbackApp());
    gantrix::Binding<std::optional<Target>> selection{[weak, kind]() -> std::optional<Target> {
                                                          return weak
                                                              ? FallbackChoice::current(weak->settings(), kind).app
                                                              : std::nullopt;
                                                      },
        [weak, kind](const std::optional<Target> &target) {
            if (weak) {
                weak->setSettings(FallbackChoice::withApp(weak->settings(), kind, target));
            }
        }};
    // new options go into the chip there is: it keeps the focus, and its new value is told
    if (m_menu != nullptr) {
        m_menu->setOptions(std::move(selection),
            std::move(options),
            std::function<QString(const std::optional<Target> &)>(label));
        return;
    }
    m_menu = new gantrix::MenuChip(title,
        std::move(selection),
        std::move(options),
        std::function<QString(const std::optional<Target> &)>(label));
    // The width cap is applied before the chip is added after the stretch, so the chip sits at the
    // right end of the row.
    m_menu->setMaximumWidth(260);
    m_menuRow->addWidget(m_menu);
}

} // namespace brantle
