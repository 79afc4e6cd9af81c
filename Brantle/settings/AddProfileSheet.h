// AddProfileSheet: the sheet for adding a browser profile by hand, by folder name or profile name.
#pragma once

#include <QDialog>

#include "BrantleCore/AppInfo.h"
#include "BrantleCore/KnownBrowser.h"
#include "GantrixUI/foundation/FramesDoneDialog.h"

namespace gantrix
{
class GlassField;
class PillButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// The sheet in which the user adds a browser's profile by hand: the folder name of a Chromium-family profile (with
/// an optional name to show), else the profile's name. Escape cancels; Return adds while Add is enabled.
class AddProfileSheet final : public gantrix::FramesDoneDialog<QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddProfileSheet)

public:
    static constexpr int width = 440;

    AddProfileSheet(BrantleModel &model, AppInfo app, QWidget *parent = nullptr);

    /// The browser's family, which decides the texts and fields.
    BrowserFamily family() const { return m_family; }
    /// True while the typed text makes a profile.
    bool canAdd() const;
    /// Adds the typed profile through the model, then closes the sheet.
    void add();

    gantrix::GlassField &idField() const { return *m_idField; }
    /// The name field; none outside the Chromium family.
    gantrix::GlassField *nameField() const { return m_nameField; }
    gantrix::PillButton &addButton() const { return *m_add; }
    gantrix::PillButton &cancelButton() const { return *m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshAdd();

    BrantleModel &m_model;
    AppInfo m_app;
    BrowserFamily m_family;
    QString m_id;
    QString m_name;
    gantrix::GlassField *m_idField;
    gantrix::GlassField *m_nameField = nullptr;
    gantrix::PillButton *m_cancel;
    gantrix::PillButton *m_add;
};

} // namespace brantle
