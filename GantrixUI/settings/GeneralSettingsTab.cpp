// The General tab: host rows, opening at login and the updates row.
#include "GantrixUI/settings/GeneralSettingsTab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace SettingsTabs
{

std::string_view rawValue(SettingsTab tab)
{
    // Every value other than general maps to "about", so each of the two tabs has a distinct raw
    // value.
    return tab == SettingsTab::general ? "general" : "about";
}

std::optional<SettingsTab> parse(std::string_view raw)
{
    // Tries each tab's raw value in turn; "General" or " general" matches neither because the
    // comparison is exact, and yields nullopt.
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::about}) {
        if (raw == rawValue(tab)) {
            return tab;
        }
    }
    return std::nullopt;
}

QString title(SettingsTab tab)
{
    return QString::fromStdString(
        tab == SettingsTab::general ? Copy::Settings::tabGeneral() : Copy::Settings::tabAbout());
}

} // namespace SettingsTabs

namespace
{

using platform::qs;

/// The plain form's warning: the triangle in the danger colour before a wrapping text.
class WarningLabel final : public QWidget
{
public:
    explicit WarningLabel(const QString &message)
        : m_icon(new QLabel)
        , m_text(new InkLabel(message, Font::plain13(), Ink::primary()))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // The icon is fixed at 16 by 16 and aligned to the top, so it stays beside the first line
        // when the message wraps; it is hidden from accessibility because the text carries the
        // message.
        m_icon->setFixedSize(16, 16);
        AccessibleMark::hide(m_icon);
        m_text->setWordWrap(true);
        // Plain text keeps the message from being read as rich text markup.
        m_text->setTextFormat(Qt::PlainText);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        row->addWidget(m_text, 1);
        paintIcon();
    }

    void setText(const QString &message) { m_text->setText(message); }

protected:
    bool event(QEvent *event) override
    {
        // The danger colour depends on the colour scheme and the pixmap on the screen's pixel
        // ratio, so the icon is drawn again on each environment change and each show.
        if (event->type() == ViewEnv::changeType() || event->type() == QEvent::Show) {
            paintIcon();
        }
        return QWidget::event(event);
    }

private:
    void paintIcon()
    {
        m_icon->setPixmap(Symbol::pixmap("exclamationmark.triangle.fill",
            16,
            DangerIconLabelStyle::iconColor(ViewEnv::of(this).colorScheme),
            devicePixelRatioF()));
    }

    QLabel *m_icon;
    InkLabel *m_text;
};

QGroupBox *plainSection()
{
    auto *box = new QGroupBox;
    // A framed box without a title; it groups one section of the plain form.
    box->setFlat(false);
    return box;
}

} // namespace

GeneralSettingsTab::GeneralSettingsTab(UpdatesState updates, bool offersLoginItem, QWidget *extra, QWidget *parent)
    : QWidget(parent)
    , m_updates(std::move(updates))
    , m_offersLoginItem(offersLoginItem)
    , m_extra(extra)
{
    // Reparenting at once gives the tab ownership of the host's rows even before any presentation
    // holds them.
    if (m_extra) {
        m_extra->setParent(this);
    }
    auto *column = new QVBoxLayout(this);
    // This outer column holds only m_body, which build() replaces whole.
    column->setContentsMargins(0, 0, 0, 0);
    build();
}

GeneralSettingsTab::~GeneralSettingsTab() = default;

void GeneralSettingsTab::setCanCheck(bool canCheck)
{
    // sync() enables or disables the check button from the new value.
    m_updates.canCheck = canCheck;
    sync();
}

bool GeneralSettingsTab::loginSwitch() const
{
    // needsApproval counts as on, so a user who turned the item on while the desktop still awaits
    // approval sees the switch on, with the approval row below it.
    return m_login == LoginItem::Status::on || m_login == LoginItem::Status::needsApproval;
}

void GeneralSettingsTab::setLoginSwitch(bool on)
{
    // When the login item is not offered, nothing is changed and m_login stays empty.
    if (!m_offersLoginItem) {
        return;
    }
    const std::shared_ptr<const MacCalls> system = ViewEnv::of(this).macCalls;
    // On failure, m_loginError holds the fixed copy text; on success it is cleared. Either way the
    // status is read back, so the switch shows the desktop's state rather than the requested one.
    if (system->setLogin(on)) {
        m_loginError.reset();
    } else {
        // the error's own words are not shown; the row says where to try again
        m_loginError = qs(Copy::Settings::loginFailed());
    }
    readLogin();
}

void GeneralSettingsTab::readLogin()
{
    // Without the login item m_login stays empty, so loginSwitch() is false; sync() still runs.
    if (m_offersLoginItem) {
        m_login = ViewEnv::of(this).macCalls->loginStatus();
    }
    sync();
}

void GeneralSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // changes made on the desktop meanwhile show each time the tab comes back
    readLogin();
}

bool GeneralSettingsTab::event(QEvent *event)
{
    // the presentation follows the tree the tab is in, which may be put together after the tab was made
    const bool moved = event->type() == ViewEnv::changeType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show;
    // Rebuilding only when the glass flag differs from the one built with stops repeated Show
    // events from rebuilding. For example, a tab made without a parent gets the plain form;
    // inserted later into a shell whose environment has settingsGlass true, its ParentChange
    // rebuilds it with cards.
    if (moved && ViewEnv::of(this).settingsGlass != m_glass) {
        build();
    }
    return QWidget::event(event);
}

void GeneralSettingsTab::build()
{
    // Recorded first, so event() sees a match for the presentation being built.
    m_glass = ViewEnv::of(this).settingsGlass;
    // Taking the host's rows out of the old body first keeps them from being deleted along with
    // it.
    if (m_extra) {
        // the host's rows move to the new presentation
        m_extra->setParent(this);
    }
    if (m_body) {
        // later: this can run from inside one of the old presentation's own signals
        m_body->hide();
        m_body->deleteLater();
    }
    // The QPointers clear themselves only once the old body is really deleted, so without this
    // reset sync() would still reach the old widgets.
    m_glassSwitch = nullptr;
    m_approval = nullptr;
    m_plainSwitch = nullptr;
    m_plainError = nullptr;
    m_check = nullptr;
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // the host's rows come first in either presentation
    if (m_extra) {
        column->addWidget(m_extra);
        m_extra->show();
    }
    if (m_glass) {
        buildGlass(column);
    } else {
        buildPlain(column);
    }
    // layout() is the column made in the constructor; the old body stays in it, hidden, until
    // deleteLater runs.
    layout()->addWidget(m_body);
    // A widget added to an already visible parent stays hidden until it is shown explicitly.
    if (isVisible()) {
        m_body->show();
    }
    sync();
}

void GeneralSettingsTab::buildGlass(QVBoxLayout *column)
{
    if (m_offersLoginItem) {
        auto *card = new SettingsCard;
        m_glassSwitch = new SettingsSwitch(qs(Copy::Settings::openAtLogin()),
            std::nullopt,
            Binding<bool>{[this] {
                              return loginSwitch();
                          },
                [this](const bool &on) {
                    setLoginSwitch(on);
                }});
        card->addRow(m_glassSwitch);
        auto *open = new PillButton(qs(Copy::Settings::openLoginItems()), false, false);
        opensLoginItems(open);
        auto *approval = new SettingsRow(qs(Copy::Settings::needsApproval()), std::nullopt, open);
        card->addRow(approval);
        // Its visibility is set by sync(): shown only while approval is pending.
        m_approval = approval;
        column->addWidget(card);
    }
    auto *updates = new SettingsCard;
    auto *check = new PillButton(qs(Copy::Settings::checkForUpdates()), false, false);
    checksForUpdates(check);
    updates->addRow(new SettingsRow(qs(Copy::Settings::updates()), updatesDetail(), check));
    column->addWidget(updates);
}

void GeneralSettingsTab::buildPlain(QVBoxLayout *column)
{
    if (m_offersLoginItem) {
        QGroupBox *section = plainSection();
        auto *form = new QFormLayout(section);
        m_plainSwitch = new QCheckBox(qs(Copy::Settings::openAtLogin()));
        followInk(m_plainSwitch, Ink::primary());
        // sync() sets the check state with signals blocked, so only the user's own toggles reach
        // setLoginSwitch().
        connect(m_plainSwitch, &QCheckBox::toggled, this, [this](bool on) {
            setLoginSwitch(on);
        });
        form->addRow(m_plainSwitch);

        auto *approval = new QWidget;
        auto *approvalRow = new QHBoxLayout(approval);
        approvalRow->setContentsMargins(0, 0, 0, 0);
        approvalRow->addWidget(new WarningLabel(qs(Copy::Settings::needsApproval())), 1);
        auto *open = new QPushButton(qs(Copy::Settings::openLoginItems()));
        opensLoginItems(open);
        approvalRow->addWidget(open, 0, Qt::AlignVCenter);
        form->addRow(approval);
        m_approval = approval;

        // Starts empty; sync() fills it and shows it only while there is an error.
        auto *error = new WarningLabel(QString());
        form->addRow(error);
        m_plainError = error;
        column->addWidget(section);
    }
    QGroupBox *section = plainSection();
    auto *row = new QHBoxLayout(section);
    auto *labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(new InkLabel(qs(Copy::Settings::updates()), Font::plain13(), Ink::primary()));
    auto *detail = new InkLabel(updatesDetail(), Font::plain11_5(), Ink::secondary());
    detail->setWordWrap(true);
    labels->addWidget(detail);
    row->addLayout(labels, 1);
    auto *check = new QPushButton(qs(Copy::Settings::checkForUpdates()));
    checksForUpdates(check);
    row->addWidget(check, 0, Qt::AlignVCenter);
    column->addWidget(section);
}

QString GeneralSettingsTab::updatesDetail() const
{
    // Whether an updater exists is fixed at construction, so this text is set only when a
    // presentation is built.
    return qs(m_updates.configured ? Copy::Settings::updatesDetail() : Copy::Settings::updatesNotSetUp());
}

void GeneralSettingsTab::opensLoginItems(QAbstractButton *button)
{
    connect(button, &QAbstractButton::clicked, this, [this] {
        ViewEnv::of(this).macCalls->openLoginItems();
    });
}

void GeneralSettingsTab::checksForUpdates(QAbstractButton *button)
{
    connect(button, &QAbstractButton::clicked, this, [this] {
        // The host may leave the check callback empty; the button then does nothing.
        if (m_updates.check) {
            m_updates.check();
        }
    });
    // Kept for sync() and checkButton(); each build replaces it.
    m_check = button;
}

void GeneralSettingsTab::sync()
{
    const bool waiting = m_login == LoginItem::Status::needsApproval;
    if (m_glassSwitch) {
        m_glassSwitch->rowTitle().setDetail(m_loginError);
        m_glassSwitch->refresh();
    }
    if (m_plainSwitch) {
        // Without the blocker, setChecked would emit toggled and call setLoginSwitch() again.
        const QSignalBlocker quiet(m_plainSwitch);
        m_plainSwitch->setChecked(loginSwitch());
    }
    if (m_plainError) {
        // Only buildPlain() sets m_plainError, always to a WarningLabel, so this cast holds.
        static_cast<WarningLabel *>(m_plainError.data())->setText(m_loginError.value_or(QString()));
        m_plainError->setVisible(m_loginError.has_value());
    }
    if (m_approval) {
        m_approval->setVisible(waiting);
    }
    if (m_check) {
        // disabled while no check can start; an inherited disabled state stays
        m_check->setEnabled(m_updates.canCheck);
    }
}

} // namespace gantrix
