// ProfileRow: one stored profile under its browser, with its picker switch and remove button.
#pragma once

#include <string>

#include <QWidget>

#include "BrantleCore/BrantleSettings.h"

namespace gantrix
{
class GlowSwitch;
class InkLabel;
class RowIconButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class SymbolMark;

/// One stored profile under its browser in the browsers tab: its switch into or out of the picker, and a remove
/// button when it was added by hand. Shows the copy of the profile it was last given.
class ProfileRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileRow)

public:
    ProfileRow(BrantleModel &model, std::string app, std::string appName, Profile profile, QWidget *parent = nullptr);

    /// Shows another copy of the profile (same id) and whether the browser is in the picker (else dimmed, disabled).
    /// `twin`: another profile of the browser has its name, so its controls' names add its folder.
    void refresh(Profile profile, const std::string &appName, bool live, bool twin = false);

    const Profile &profile() const { return m_profile; }
    gantrix::GlowSwitch &toggle() const { return *m_switch; }
    /// The remove button; none for a profile read from the browser's files.
    gantrix::RowIconButton *removeButton() const { return m_remove; }
    /// The id line, shown only when the name differs from the id.
    gantrix::InkLabel &idLine() const { return *m_idLine; }
    /// The symbol drawn before the name.
    const std::string &symbol() const;

private:
    BrantleModel &m_model;
    std::string m_app;
    Profile m_profile;
    SymbolMark *m_symbol;
    gantrix::InkLabel *m_name;
    gantrix::InkLabel *m_idLine;
    gantrix::RowIconButton *m_remove = nullptr;
    gantrix::GlowSwitch *m_switch;
};

} // namespace brantle
