// The tray icon's settings card: its switch row and the quit row shown while the icon is hidden.
#include "GantrixUI/settings/MenuBarIconCard.h"

#include <memory>

#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace gantrix
{

using platform::qs;

MenuBarIconCard::MenuBarIconCard(const QString &app, bool isOn, QWidget *parent)
    : QWidget(parent)
    , m_on(isOn)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new SettingsCard;
    layout->addWidget(card);
    // the host owns the value: the switch shows it until the host says otherwise
    const Binding<bool> shown{[this] {
                                  return m_on;
                              },
        [this](const bool &on) {
            Q_EMIT toggled(on);
        }};
    m_switch =
        new SettingsSwitch(qs(Copy::MenuBar::showIcon()), qs(Copy::MenuBar::showIconDetail(app.toStdString())), shown);
    card->addRow(m_switch);
    m_quit = new PillButton(qs(Copy::Menus::quit(app.toStdString())), false, false);
    m_quitRow = new SettingsRow(std::nullopt, std::nullopt, m_quit);
    card->addRow(m_quitRow);
    m_quitRow->setVisible(!isOn);
    connect(m_quit, &QAbstractButton::clicked, this, [this] {
        // the environment always holds a set: the window's own, else its default
        const std::shared_ptr<const MacCalls> calls = ViewEnv::of(this).macCalls;
        if (calls && calls->quit) {
            calls->quit();
        }
    });
}

GlowSwitch *MenuBarIconCard::toggle() const
{
    return &m_switch->toggle();
}

void MenuBarIconCard::setOn(bool on)
{
    m_on = on;
    m_switch->refresh();
    m_quitRow->setVisible(!on);
}

} // namespace gantrix
