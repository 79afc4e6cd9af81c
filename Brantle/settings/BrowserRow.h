// BrowserRow: one browser of the browsers tab with its moves, picker switch and profile controls.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "BrantleCore/AppInfo.h"
#include "BrantleCore/BrantleSettings.h"

class QLabel;
class QVBoxLayout;

namespace gantrix
{
class GlowSwitch;
class InkLabel;
class PillButton;
class RowIconButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class ProfileRow;

/// One browser of the browsers tab: its icon, name and place, buttons to move it up or down, its switch into or out
/// of the picker and, for a browser with profiles, its profiles with the buttons to find, add, show or hide them and
/// the line of a problem reading them. Kept for the browser's identifier while the tab lives; redrawn in place.
class BrowserRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserRow)

public:
    /// A row for `app`; `add` opens the add-profile sheet for it.
    BrowserRow(BrantleModel &model, AppInfo app, std::function<void()> add, QWidget *parent = nullptr);

    /// Shows the browser at `index` of `ordered` with the record and the browser's profile problem.
    void refresh(const AppInfo &app,
        std::size_t index,
        const std::vector<AppInfo> &ordered,
        const BrantleSettings &settings,
        const std::optional<std::string> &problem);

    const AppInfo &app() const { return m_app; }
    std::size_t index() const { return m_index; }
    /// Moves the browser one place up (-1) or down (+1).
    void move(int step);

    /// The row's controls in the order Tab visits them.
    std::vector<QWidget *> focusOrder() const;
    gantrix::InkLabel &pathLine() const { return *m_path; }
    gantrix::RowIconButton &upButton() const { return *m_up; }
    gantrix::RowIconButton &downButton() const { return *m_down; }
    gantrix::GlowSwitch &toggle() const { return *m_switch; }
    /// The profile area; hidden for a browser without profiles.
    QWidget &profileArea() const { return *m_profileArea; }
    const std::vector<ProfileRow *> &profileRows() const { return m_profiles; }
    gantrix::PillButton &findButton() const { return *m_find; }
    gantrix::PillButton &addButton() const { return *m_add; }
    gantrix::PillButton &showAllButton() const { return *m_showAll; }
    gantrix::PillButton &hideAllButton() const { return *m_hideAll; }
    /// The problem line with its text and buttons; hidden while there is no problem.
    QWidget &problemLine() const { return *m_problem; }
    gantrix::InkLabel &problemText() const { return *m_problemText; }
    gantrix::PillButton &chooseFolderButton() const { return *m_chooseFolder; }
    gantrix::PillButton &problemAddButton() const { return *m_problemAdd; }

private:
    void refreshProfiles(const std::vector<Profile> &profiles, bool live);

    BrantleModel &m_model;
    AppInfo m_app;
    std::size_t m_index = 0;
    std::vector<AppInfo> m_ordered;
    QLabel *m_icon;
    QWidget *m_identity;
    gantrix::InkLabel *m_name;
    gantrix::InkLabel *m_path;
    gantrix::RowIconButton *m_up;
    gantrix::RowIconButton *m_down;
    gantrix::GlowSwitch *m_switch;
    QWidget *m_profileArea;
    QVBoxLayout *m_profileList;
    std::vector<ProfileRow *> m_profiles;
    gantrix::PillButton *m_find;
    gantrix::PillButton *m_add;
    gantrix::PillButton *m_showAll;
    gantrix::PillButton *m_hideAll;
    QWidget *m_problem;
    gantrix::InkLabel *m_problemText;
    gantrix::PillButton *m_chooseFolder;
    gantrix::PillButton *m_problemAdd;
};

} // namespace brantle
