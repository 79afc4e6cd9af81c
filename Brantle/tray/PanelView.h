// PanelView: the tray panel's content with its switch, default card and recent links.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Brantle/pieces/Banner.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/WordsSentences.h"

class QLabel;
class QScrollArea;

namespace gantrix
{
class GlowSwitch;
class PillButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class DefaultCard;
class HistoryRow;

/// The tray panel's content, 380 wide: the product name and the on/off switch, the default-browser card, a banner
/// while paused, the last links with where each went and why, and Settings…, Clear and Quit. It follows the
/// model's settings, history and applications while open.
class PanelView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelView)

public:
    static constexpr int panelWidth = 380;
    /// The most the list of links may take before it scrolls.
    static constexpr int listMaxHeight = 248;
    /// The band at the list's foot that fades out once it holds `fadeFrom` links or more.
    static constexpr int fadeHeight = 28;
    static constexpr std::size_t fadeFrom = 6;

    /// `openSettings` closes the panel and opens the settings; `close` closes the panel.
    PanelView(BrantleModel &model,
        std::function<void()> openSettings,
        std::function<void()> close,
        QWidget *parent = nullptr);
    ~PanelView() override;

    /// The line shown in place of the list: history off, or on and empty; none while there are links to list.
    static std::optional<std::string> historyLine(bool keepHistory, bool empty);
    /// The browser a paused link goes to: the web fallback's program, else the browser the router falls back on,
    /// named with `names`; none when no browser takes them.
    static std::optional<std::string> pausedName(const BrantleSettings &settings,
        const std::map<std::string, std::string> &safetyNets,
        const Words::Names &names);

    /// Reads the model afresh.
    void refresh();

    gantrix::GlowSwitch &routingSwitch() const { return *m_switch; }
    DefaultCard &card() const { return *m_card; }
    Banner &banner() const { return *m_banner; }
    QLabel *historyLabel() const { return m_historyLine; }
    QScrollArea *list() const { return m_list; }
    /// The rows in list order.
    std::vector<HistoryRow *> rows() const;
    /// True while the list's foot fades out.
    bool fades() const;
    gantrix::PillButton *settingsButton() const { return m_settings; }
    gantrix::PillButton *clearButton() const { return m_clear; }
    gantrix::PillButton *quitButton() const { return m_quit; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // `allRows` off: rows whose entry is unchanged keep what they show
    void refreshHistory(bool allRows = true);
    void orderTabStops();
    // sets the list's height from its rows (a child's state: the panel's own measure calls it)
    void fitList() const;

    QPointer<BrantleModel> m_model;
    std::function<void()> m_close;
    QLabel *m_name;
    gantrix::GlowSwitch *m_switch;
    DefaultCard *m_card;
    Banner *m_banner;
    QLabel *m_historyLine;
    QScrollArea *m_list;
    QWidget *m_rows;
    std::map<gantrix::Uuid, HistoryRow *> m_rowById;
    mutable bool m_listFitted = false;
    gantrix::PillButton *m_settings;
    gantrix::PillButton *m_clear;
    gantrix::PillButton *m_quit;
};

} // namespace brantle
