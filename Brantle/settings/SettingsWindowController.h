// The settings window: its controller, the tab navigation with the undo note, and the window content.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "BrantleCore/DefaultStatus.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/glass/GlassWindow.h"

namespace gantrix
{
class ChipPicker;
class TabScroll;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class SettingsNav;
class SettingsRoot;
class Updater;

/// The settings window: made on the first request to show it and kept for the run, so the tab it shows and a
/// pending undo note survive closing and reopening it.
class SettingsWindowController final
{
public:
    /// The tabs, in the order of their chips. Never stored or sent anywhere.
    enum class Tab {
        general,
        browsers,
        rules,
        other,
        extras,
        about,
    };
    /// Every tab in order.
    static const std::vector<Tab> &tabs();

    /// A controller for `model` and `updater` (none: updates are not set up); no window until `show`.
    SettingsWindowController(BrantleModel &model, Updater *updater);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController &) = delete;
    SettingsWindowController &operator=(const SettingsWindowController &) = delete;

    /// Shows the window, titled with `Words.settings`, on `tab` when given, else on the tab it showed last; a window
    /// already open switches to the tab and comes to the front.
    void show(std::optional<Tab> tab = std::nullopt);

    /// The window.
    gantrix::GlassWindow &glass() { return m_glass; }
    /// The navigation state.
    SettingsNav &nav() { return *m_nav; }
    /// The content of the window while it is open, else none.
    SettingsRoot *root() const;

private:
    gantrix::GlassWindow m_glass;
    std::unique_ptr<SettingsNav> m_nav;
    QPointer<BrantleModel> m_model;
    QPointer<Updater> m_updater;
    QPointer<QWidget> m_root;
};

/// The settings window's navigation: the tab shown and the note its undo line offers.
class SettingsNav final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsNav)

public:
    using Tab = SettingsWindowController::Tab;

    explicit SettingsNav(QObject *parent = nullptr);

    /// The tab shown; starts on general.
    Tab tab() const { return m_tab; }
    /// Selects a tab; tells `tabChanged` when it is another.
    void setTab(Tab tab);
    /// The tab `step` places after (negative: before) the shown one, wrapping around.
    Tab stepped(int step) const;
    /// The undo slot the rules tab writes into.
    gantrix::UndoNoteSlot &undo() { return *m_undo; }

Q_SIGNALS:
    void tabChanged();

private:
    Tab m_tab = Tab::general;
    gantrix::UndoNoteSlot *m_undo;
};

/// The window's content: the header with the tab chips, the chosen tab and the undo line over the bottom.
class SettingsRoot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsRoot)

public:
    using Tab = SettingsWindowController::Tab;
    /// One line of the support report: label and value.
    using ReportField = std::pair<std::string, std::string>;

    SettingsRoot(BrantleModel &model, Updater *updater, SettingsNav &nav, QWidget *parent = nullptr);

    /// The chip title of a tab.
    static std::string tabTitle(Tab tab);
    /// The application's lines of the support report, read from the model now.
    static std::vector<ReportField> reportFields(const BrantleModel &model);
    /// The same from the values they are made of: "Default browser" is "Brantle" when both web handlers are this
    /// application, else the first other handler (http before https), else "none".
    static std::vector<ReportField>
    reportFields(const DefaultStatus &status, std::size_t rules, std::size_t browsers, bool paused, bool accessGranted);

    /// The tab chips.
    gantrix::ChipPicker &chips() const { return *m_chips; }
    /// The content of the tab shown now.
    QWidget *content() const;
    /// The undo line over the content.
    gantrix::UndoLine &undoLine() const { return *m_undoLine; }
    /// Gives the keyboard focus to the chip of the tab shown.
    void focusChip();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *tabContent(Tab tab);
    void showTab();

    QPointer<BrantleModel> m_model;
    QPointer<Updater> m_updater;
    SettingsNav &m_nav;
    gantrix::ChipPicker *m_chips = nullptr;
    gantrix::TabScroll *m_scroll = nullptr;
    gantrix::UndoLine *m_undoLine = nullptr;
    QPointer<QWidget> m_tab;
    std::optional<Tab> m_shown;
};

} // namespace brantle
