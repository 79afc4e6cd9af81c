// ProfileRow: one stored profile under its browser, with its picker switch and remove button.
#include "Brantle/settings/ProfileRow.h"

#include <QHBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/RowParts.h"
#include "Brantle/settings/BrowserEdits.h"
#include "BrantleCore/WordsSentences.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/motion/MotionState.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

std::string symbolOf(const Profile &profile)
{
    return profile.found ? "person.crop.circle" : "person.crop.circle.badge.plus";
}

} // namespace

ProfileRow::ProfileRow(BrantleModel &model, std::string app, std::string appName, Profile profile, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_app(std::move(app))
    , m_profile(profile)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(40, 0, 0, 0);
    line->setSpacing(8);
    m_symbol = new SymbolMark(symbolOf(profile), 16, gantrix::Ink::tertiary());
    // decoration: the row's switch names the profile
    gantrix::AccessibleMark::hide(m_symbol);
    line->addWidget(m_symbol);
    m_name = new gantrix::InkLabel(qs(profile.name), gantrix::Font::plain13(), gantrix::Ink::primary());
    line->addWidget(m_name);
    m_idLine = elidedLine(qs(profile.id), gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    line->addWidget(m_idLine, 1);
    // the row dims as a whole while its browser is out of the picker: its texts not a second time
    m_name->setDimmedWhenDisabled(false);
    m_idLine->setDimmedWhenDisabled(false);
    // a profile read from the browser's files comes back at the next reading, so only typed ones can be removed
    if (!profile.found) {
        m_remove = new gantrix::RowIconButton("minus", qs(Words::removeProfile()), true, [this] {
            BrowserEdits::removeProfile(m_model, m_app, m_profile.id);
        });
        line->addWidget(m_remove);
    }
    m_switch = new gantrix::GlowSwitch(qs(Words::showInPicker()));
    gantrix::ViewEnv::setLabelsHidden(m_switch, true);
    m_switch->setToolTip(QString());
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        BrowserEdits::setProfileShown(m_model, m_app, m_profile.id, on);
    });
    line->addWidget(m_switch);
    refresh(std::move(profile), appName, true);
}

void ProfileRow::refresh(Profile profile, const std::string &appName, bool live, bool twin)
{
    m_profile = std::move(profile);
    m_symbol->setSymbol(symbolOf(m_profile));
    m_name->setText(qs(m_profile.name));
    m_idLine->setText(qs(m_profile.id));
    m_idLine->setVisible(m_profile.name != m_profile.id);
    m_switch->setChecked(!m_profile.hidden);
    // the folder tells apart two profiles of the browser by one name, as the id line shows it
    const std::string spoken = Words::profileOf(m_profile.name, appName) + (twin ? ", " + m_profile.id : std::string());
    gantrix::nameAccessible(m_switch, qs(Words::showInPickerOf(spoken)));
    if (m_remove != nullptr) {
        // every typed profile has one: its name says which browser's profile goes, as its switch does
        gantrix::nameAccessible(m_remove, qs(Words::removeProfileOf(spoken)));
    }
    setEnabled(live);
    // dimmed through the kit's motion drawing, which also draws it inside a fading tab
    gantrix::MotionState &dim = gantrix::MotionState::of(this);
    dim.fade = live ? 1.0 : 0.4;
    dim.changed();
}

const std::string &ProfileRow::symbol() const
{
    return m_symbol->symbol();
}

} // namespace brantle
