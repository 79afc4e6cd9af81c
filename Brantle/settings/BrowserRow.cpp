// BrowserRow: one browser of the browsers tab with its moves, picker switch and profile controls.
#include "Brantle/settings/BrowserRow.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/RowParts.h"
#include "Brantle/settings/BrowserEdits.h"
#include "Brantle/settings/ProfileRow.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FocusReturn.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

// A plain, non-default pill that runs the action on click. The button is the connection's context,
// so the action goes away with it.
gantrix::PillButton *pill(const std::string &title, std::function<void()> action)
{
    auto *button = new gantrix::PillButton(qs(title), false, false);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        action();
    });
    return button;
}

QHBoxLayout *indentedLine(QWidget *owner)
{
    auto *line = new QHBoxLayout(owner);
    // The 40-pixel indent is the 28-pixel icon plus the 12-pixel spacing, so the button and
    // problem lines start under the browser's names.
    line->setContentsMargins(40, 0, 0, 0);
    line->setSpacing(8);
    return line;
}

} // namespace

// Builds every control once. Texts, visibility and enabled states are left to refresh, which must
// run before the row is first shown with real data.
BrowserRow::BrowserRow(BrantleModel &model, AppInfo app, std::function<void()> add, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_app(std::move(app))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);

    // the main line: icon and names, the moves and the switch
    auto *main = new QHBoxLayout;
    main->setSpacing(12);
    m_identity = new QWidget;
    auto *identityLine = new QHBoxLayout(m_identity);
    identityLine->setContentsMargins(0, 0, 0, 0);
    identityLine->setSpacing(12);
    m_icon = new QLabel;
    m_icon->setFixedSize(28, 28);
    // The icon is hidden from assistive technology; the name label beside it names the browser.
    gantrix::AccessibleMark::hide(m_icon);
    identityLine->addWidget(m_icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = new gantrix::InkLabel(QString(), gantrix::Font::system13Semibold(), gantrix::Ink::primary());
    names->addWidget(m_name);
    m_path = elidedLine(QString(), gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    names->addWidget(m_path);
    identityLine->addLayout(names, 1);
    main->addWidget(m_identity, 1);
    // Up is step -1 and down +1, the signed step BrowserEdits::move takes.
    m_up = new gantrix::RowIconButton("chevron.up", qs(Words::moveUp()), false, [this] {
        move(-1);
    });
    m_down = new gantrix::RowIconButton("chevron.down", qs(Words::moveDown()), false, [this] {
        move(+1);
    });
    main->addWidget(m_up);
    main->addWidget(m_down);
    m_switch = new gantrix::GlowSwitch(qs(Words::showInPicker()));
    // The switch's visible label is hidden, so the tooltip and the accessible name set in refresh
    // carry its meaning.
    gantrix::ViewEnv::setLabelsHidden(m_switch, true);
    m_switch->setToolTip(qs(Words::showInPicker()));
    // Bound to clicked rather than toggled, so the setChecked in refresh never writes the settings
    // back.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        BrowserEdits::setShownInPicker(m_model, m_app, on);
    });
    main->addWidget(m_switch);
    column->addLayout(main);

    // the profile area: the stored profiles, the button line and the problem line
    m_profileArea = new QWidget;
    auto *area = new QVBoxLayout(m_profileArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(8);
    m_profileList = new QVBoxLayout;
    m_profileList->setSpacing(8);
    area->addLayout(m_profileList);

    auto *buttons = new QWidget;
    auto *buttonLine = indentedLine(buttons);
    m_find = pill(Words::findProfiles(), [this] {
        m_model.profiles().refreshProfiles(m_app.id, true, window());
    });
    // The add action is copied here and moved at the problem line's Add below. The copy must come
    // first, so both buttons run the same action.
    m_add = pill(Words::addProfile(), add);
    m_showAll = pill(Words::showAll(), [this] {
        BrowserEdits::setAllProfiles(m_model, m_app.id, true);
    });
    m_hideAll = pill(Words::hideAll(), [this] {
        BrowserEdits::setAllProfiles(m_model, m_app.id, false);
    });
    for (gantrix::PillButton *button : {m_find, m_add, m_showAll, m_hideAll}) {
        buttonLine->addWidget(button);
    }
    buttonLine->addStretch(1);
    area->addWidget(buttons);

    m_problem = new QWidget;
    auto *problemLine = indentedLine(m_problem);
    // No ink is given, so the warning is drawn in the accent's ink.
    auto *warning = new SymbolMark("exclamationmark.triangle.fill", 14, std::nullopt);
    // decoration: the text beside it says what is wrong
    gantrix::AccessibleMark::hide(warning);
    problemLine->addWidget(warning, 0, Qt::AlignTop);
    auto *problemColumn = new QVBoxLayout;
    problemColumn->setSpacing(8);
    m_problemText = new gantrix::InkLabel(QString(), gantrix::Font::plain11_5(), gantrix::Ink::primary());
    m_problemText->setWordWrap(true);
    problemColumn->addWidget(m_problemText);
    auto *problemButtons = new QHBoxLayout;
    problemButtons->setSpacing(8);
    m_chooseFolder = pill(Words::chooseFolder(), [this] {
        m_model.profiles().chooseProfileFolder(m_app.id, window());
    });
    m_problemAdd = pill(Words::addProfile(), std::move(add));
    problemButtons->addWidget(m_chooseFolder);
    problemButtons->addWidget(m_problemAdd);
    problemButtons->addStretch(1);
    problemColumn->addLayout(problemButtons);
    problemLine->addLayout(problemColumn, 1);
    area->addWidget(m_problem);
    column->addWidget(m_profileArea);
}

void BrowserRow::refresh(const AppInfo &app,
    std::size_t index,
    const std::vector<AppInfo> &ordered,
    const BrantleSettings &settings,
    const std::optional<std::string> &problem)
{
    // The app, index and ordered list are kept for move, which needs the row's place at the time
    // of the press.
    m_app = app;
    m_index = index;
    m_ordered = ordered;
    const BrowserPrefs &prefs = settings.browsers;
    const QString name = qs(app.name);

    // Asking for the pixmap at the widget's device pixel ratio keeps the icon sharp. At a ratio of
    // 2, the 28 by 28 logical icon comes from 56 by 56 pixels.
    const double scale = devicePixelRatioF();
    QPixmap icon = m_model.catalog().icon(app.id).pixmap(QSize(28, 28), scale);
    icon.setDevicePixelRatio(scale);
    m_icon->setPixmap(icon);
    m_name->setText(name);
    m_path->setText(qs(Browsers::isStrayCopy(app.path) ? Words::strayCopy() : app.path));
    m_identity->setToolTip(qs(app.path));
    // Up is off for the first row and down for the last. With 3 browsers, index 2 gives 2 + 1 < 3,
    // which is false.
    m_up->setEnabled(index > 0);
    m_down->setEnabled(index + 1 < ordered.size());
    // The switch and the profile area both use this one reading of the hidden state.
    const bool inPicker = !Browsers::isHidden(app, prefs);
    m_switch->setChecked(inPicker);
    gantrix::nameAccessible(m_switch, qs(Words::showInPickerOf(app.name)));
    // every row has the same buttons: their names say which browser they act on
    gantrix::nameAccessible(m_up, qs(Words::moveUpOf(app.name)));
    gantrix::nameAccessible(m_down, qs(Words::moveDownOf(app.name)));
    gantrix::nameAccessible(m_chooseFolder, qs(Words::chooseFolderOf(app.name)));

    const BrowserEdits::ProfileArea area = BrowserEdits::profileArea(app.id, prefs, problem.has_value(), inPicker);
    m_profileArea->setVisible(area.shown);
    // For a browser without profiles, the rest of the area is left as it was and stays out of
    // sight with it.
    if (!area.shown) {
        return;
    }
    m_find->setVisible(area.findProfiles);
    gantrix::nameAccessible(m_find, qs(Words::findProfilesOf(app.name)));
    m_add->setVisible(area.addInButtons);
    m_showAll->setVisible(area.showHideAll);
    m_hideAll->setVisible(area.showHideAll);
    m_showAll->setEnabled(area.showAllEnabled);
    m_hideAll->setEnabled(area.hideAllEnabled);
    gantrix::nameAccessible(m_showAll, qs(Words::showAllProfiles(app.name)));
    gantrix::nameAccessible(m_hideAll, qs(Words::hideAllProfiles(app.name)));
    // Show All and Hide All need no problem, as Add does, so they never show while Find and Add
    // are both hidden. The whole button line can therefore go with those two.
    m_find->parentWidget()->setVisible(area.findProfiles || area.addInButtons);
    for (gantrix::PillButton *add : {m_add, m_problemAdd}) {
        gantrix::nameAccessible(add, qs(Words::addProfileTitle(app.name)));
    }
    m_problem->setVisible(area.problemLine);
    // With no problem the text is emptied, even though the line is hidden by then.
    m_problemText->setText(qs(problem.value_or(std::string())));
    m_chooseFolder->setToolTip(qs(Words::chooseFolderHelp(app.name)));
    // last: the keys on a removed profile may go on to the Add button, shown or not by now
    const auto stored = prefs.profiles.find(app.id);
    refreshProfiles(stored == prefs.profiles.end() ? std::vector<Profile>() : stored->second, area.profilesEnabled);
}

void BrowserRow::refreshProfiles(const std::vector<Profile> &profiles, bool live)
{
    // Rows are kept only when the ids and found flags match position by position. A different
    // length, order or found state rebuilds every row.
    const bool sameIds = std::equal(profiles.begin(),
        profiles.end(),
        m_profiles.begin(),
        m_profiles.end(),
        [](const Profile &profile, const ProfileRow *row) {
            return profile.id == row->profile().id && profile.found == row->profile().found;
        });
    // the keys on a remove button go on to the next row's, else the one before, else Add; the row they were on
    // stays until then, so nothing passes them on to the window's first control
    std::optional<std::size_t> removedAt;
    std::vector<ProfileRow *> leaving;
    if (!sameIds) {
        // The count covers only rows that have a remove button, so removedAt is an index among
        // remove buttons, not among rows.
        std::size_t at = 0;
        for (const ProfileRow *row : m_profiles) {
            if (row->removeButton() != nullptr && row->removeButton()->hasFocus()) {
                removedAt = at;
            }
            at += row->removeButton() != nullptr ? 1 : 0;
        }
        // The old rows leave the list but stay alive and in the layout until the end of this
        // method. That keeps the focused button existing while the focus moves on.
        leaving = std::exchange(m_profiles, {});
        for (const Profile &profile : profiles) {
            auto *row = new ProfileRow(m_model, m_app.id, m_app.name, profile);
            m_profileList->addWidget(row);
            m_profiles.push_back(row);
        }
    }
    // A profile is a twin when another stored profile has the same name. For example, two profiles
    // named "Work" both get true, while an id found once with a unique name gets false.
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const bool twin = std::count_if(profiles.begin(), profiles.end(), [&](const Profile &other) {
            return other.name == profiles[i].name;
        }) > 1;
        m_profiles[i]->refresh(profiles[i], m_app.name, live, twin);
    }
    if (removedAt) {
        std::vector<QWidget *> removes;
        for (ProfileRow *row : m_profiles) {
            // laid out just now, a row shows once the event loop runs: too late for the keys
            row->show();
            if (row->removeButton() != nullptr) {
                removes.push_back(row->removeButton());
            }
        }
        // The same index among the new remove buttons is the next row's. Past the end, it is
        // clamped to the last one, the row before. Removing the last of three (index 2) leaves two
        // buttons and lands on index 1. With no remove buttons left, the focus goes to the
        // button-line Add if it shows, else to the problem line's Add.
        QWidget *next = !removes.empty() ? removes[std::min(*removedAt, removes.size() - 1)]
            : m_add->isVisibleTo(this)   ? static_cast<QWidget *>(m_add)
                                         : m_problemAdd;
        // The focus is moved only when FocusReturn::takes accepts the chosen control.
        if (gantrix::FocusReturn::takes(next)) {
            next->setFocus(Qt::OtherFocusReason);
        }
    }
    // a row may go from inside its own button's click
    for (ProfileRow *row : leaving) {
        row->hide();
        // deleteLater defers the deletion to the event loop, so a row whose own click led here is
        // not destroyed inside that click.
        row->deleteLater();
    }
}

// Lists the row's controls for keyboard focus in visual order: the moves and switch, each
// profile's remove and toggle, then the area's buttons. Hidden ones are included.
std::vector<QWidget *> BrowserRow::focusOrder() const
{
    // Profile rows without a remove button add only their toggle.
    std::vector<QWidget *> order{m_up, m_down, m_switch};
    for (const ProfileRow *row : m_profiles) {
        if (row->removeButton() != nullptr) {
            order.push_back(row->removeButton());
        }
        order.push_back(&row->toggle());
    }
    order.insert(order.end(), {m_find, m_add, m_showAll, m_hideAll, m_chooseFolder, m_problemAdd});
    return order;
}

void BrowserRow::move(int step)
{
    // read before the move: the write updates this row's place and list at once
    const long long place = static_cast<long long>(m_index) + step + 1;
    const long long count = static_cast<long long>(m_ordered.size());
    const std::string name = m_app.name;
    // A refused move, past either end, writes nothing and announces nothing.
    if (!BrowserEdits::move(m_model, m_ordered, m_index, step)) {
        return;
    }
    // the focus stays on the button that moved the row, so nothing else would tell where it went
    gantrix::Announce::post(Words::browserMoved(name, place, count));
}

} // namespace brantle
