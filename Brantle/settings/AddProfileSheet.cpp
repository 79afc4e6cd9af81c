// The sheet for adding a browser profile by hand: folder name or profile name, with how to find it.
#include "Brantle/settings/AddProfileSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/ProfileReader.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

// Every family other than Chromium and Firefox falls to the default case and gets the Safari text.
std::string howTo(BrowserFamily family, const std::string &name)
{
    switch (family) {
    case BrowserFamily::chromium:
        return Words::addChromiumHow(name);
    case BrowserFamily::firefox:
        return Words::addFirefoxHow();
    default:
        return Words::addSafariHow();
    }
}

} // namespace

AddProfileSheet::AddProfileSheet(BrantleModel &model, AppInfo app, QWidget *parent)
    : FramesDoneDialog(parent)
    , m_model(model)
    , m_app(std::move(app))
    , m_family(Browsers::family(m_app.id))
{
    // Window-modal: it blocks only its parent window, not the whole app.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qs(Words::addProfileTitle(m_app.name)));
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // With a fixed size constraint, the height follows the content. That includes the optional
    // name field and how many lines the wrapped text takes.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new gantrix::InkLabel(qs(Words::addProfileTitle(m_app.name)),
        gantrix::Font::system15Semibold(),
        gantrix::Ink::primary());
    column->addWidget(title);
    auto *how =
        new gantrix::InkLabel(qs(howTo(m_family, m_app.name)), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
    how->setWordWrap(true);
    // 440 less the 24 + 24 side margins leaves 392, so the wrapped text fills exactly the column's
    // inner width.
    how->setFixedWidth(width - 48);
    column->addWidget(how);

    const bool chromium = m_family == BrowserFamily::chromium;
    // Each field's binding reads and writes the member it names. Every edit re-runs refreshAdd, so
    // Add's enabled state follows each keystroke. The members are captured by reference and live
    // as long as the sheet.
    const auto text = [this](QString &field) {
        return gantrix::Binding<QString>{[&field] {
                                             return field;
                                         },
            [this, &field](const QString &value) {
                field = value;
                refreshAdd();
            }};
    };
    m_idField = new gantrix::GlassField(qs(chromium ? Words::profileFolder() : Words::profileName()),
        text(m_id),
        std::nullopt,
        gantrix::GlassField::Kind::plain,
        [] {});
    column->addWidget(m_idField);
    // other families open a profile by its name, so the name shown is the one typed
    if (chromium) {
        m_nameField = new gantrix::GlassField(qs(Words::nameToShow()),
            text(m_name),
            std::nullopt,
            gantrix::GlassField::Kind::plain,
            [] {});
        column->addWidget(m_nameField);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new gantrix::PillButton(qs(Words::cancel()), false, false);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_add = new gantrix::PillButton(qs(Words::add()), true, false);
    connect(m_add, &QAbstractButton::clicked, this, &AddProfileSheet::add);
    // Return where the keys are on no button adds, only while Add could be clicked
    gantrix::KeyPolicy::setDefault(m_add);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    // Sets Add's first state: enabled only if the empty fields already make a profile.
    refreshAdd();
}

bool AddProfileSheet::canAdd() const
{
    // ProfileReader decides what counts as a profile. Outside the Chromium family no name field
    // exists, so m_name stays empty and is passed as such.
    return ProfileReader::typedProfile(m_app.id, m_id.toStdString(), m_name.toStdString()).has_value();
}

void AddProfileSheet::add()
{
    // The check is repeated here because add is public and can be reached without the button's
    // enabled state. Unusable text never reaches the model.
    if (!canAdd()) {
        return;
    }
    m_model.profiles().addProfile(m_app.id, m_id.toStdString(), m_name.toStdString());
    // Closes the sheet with an Accepted result, only after the model has been asked to add the
    // profile.
    accept();
}

void AddProfileSheet::refreshAdd()
{
    m_add->setEnabled(canAdd());
}

void AddProfileSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The sheet draws only the kit backdrop over its whole rect; its children draw themselves on
    // top.
    gantrix::Backdrop::of(this).paint(painter, QRectF(rect()));
}

} // namespace brantle
