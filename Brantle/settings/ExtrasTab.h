// ExtrasTab: the clipboard hot key, sending links by hand, the browser extension and the desktop widget.
#pragma once

#include <QWidget>

namespace gantrix
{
class PillButton;
class SettingsRow;
class ShortcutField;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// The extras tab: the clipboard hot key, sending links by hand (the desktop's Open With and Share menus, and the
/// browser extension, copied out for the user to load) and the desktop widget.
class ExtrasTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtrasTab)

public:
    explicit ExtrasTab(BrantleModel &model, QWidget *parent = nullptr);

    /// Copies the shipped browser extension afresh into the application folder (in the application's own scheme)
    /// and shows it in the file manager; nothing when the installation has no extension.
    void exportBrowserExtension();

    /// The clipboard shortcut's field, showing the stored shortcut.
    gantrix::ShortcutField &shortcutField() const;
    /// The words under the shortcut's title.
    QString shortcutDetail() const;
    /// The browser extension's button.
    gantrix::PillButton &exportButton() const { return *m_export; }

    /// The shortcut row's words: what the shortcut does, or that the desktop refused it and what to bind instead.
    void showRefusal(bool refused);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void placeShortcutField();
    gantrix::ShortcutField *makeShortcutField();

    BrantleModel &m_model;
    gantrix::SettingsRow *m_shortcutRow;
    gantrix::PillButton *m_export;
};

} // namespace brantle
