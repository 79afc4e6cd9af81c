// The tray panel's content: on/off switch, default card, pause banner, recent links and the footer.
#include "Brantle/tray/PanelView.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/tray/HistoryRow.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/MotionState.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

/// The hairline between the list and the footer.
class Hairline final : public QWidget
{
public:
    Hairline()
    {
        setFixedHeight(1);
        gantrix::AccessibleMark::hide(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), gantrix::Surface::hairline().resolve(gantrix::ViewEnv::of(this).colorScheme));
    }
};

gantrix::PillButton *footerButton(const std::string &title)
{
    return new gantrix::PillButton(qs(title), false, false);
}

} // namespace

// ---- panel ----

PanelView::PanelView(BrantleModel &model,
    std::function<void()> openSettings,
    std::function<void()> close,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_close(std::move(close))
    , m_name(new gantrix::InkLabel(qs(model.context().product().name),
          gantrix::Font::system15Semibold(),
          gantrix::Ink::primary()))
    , m_switch(new gantrix::GlowSwitch({}))
    , m_card(new DefaultCard(model, true))
    , m_banner(new Banner("pause.circle.fill"))
    , m_historyLine(new gantrix::InkLabel({}, gantrix::Font::plain11_5(), gantrix::Ink::tertiary()))
    , m_list(new QScrollArea)
    , m_rows(new QWidget)
    , m_settings(footerButton(Words::settingsEllipsis()))
    , m_clear(footerButton(Words::clear()))
    , m_quit(footerButton(Words::quit(model.context().product().name)))
{
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(m_name);
    header->addStretch(1);
    // "On" or "Paused" is the switch's own label, in the panel's smaller type
    m_switch->setLabelLook(gantrix::Font::system12Medium(), gantrix::Ink::secondary());
    m_switch->setCheckable(true);
    m_switch->setAccessibleName(qs(model.context().product().name));
    m_switch->setToolTip(qs(Words::switchHelp()));
    header->addWidget(m_switch);
    column->addLayout(header);

    column->addWidget(m_card);
    column->addWidget(m_banner);
    auto *lastLinks = new gantrix::SectionLabel(qs(Words::lastLinks()));
    // the text is in capitals already: a screen reader reads the words instead
    lastLinks->setAccessibleName(qs(Words::lastLinksSpoken()));
    column->addWidget(lastLinks);

    m_historyLine->setWordWrap(true);
    m_historyLine->setTextFormat(Qt::PlainText);
    // the keys may rest on the line where the list was (after Clear), but Tab never stops on it
    m_historyLine->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(m_historyLine);

    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    rows->addStretch(1);
    m_list->setWidget(m_rows);
    // the list lies on the panel's glass: neither the area nor the rows paint a background of their own
    m_rows->setAutoFillBackground(false);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // the rows are the stops: the list itself is no place for the keyboard
    m_list->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_list);

    column->addWidget(new Hairline);

    auto *footer = new QHBoxLayout;
    footer->addWidget(m_settings);
    // the word alone does not say what it clears
    m_clear->setAccessibleName(qs(Words::clearLastLinks()));
    footer->addWidget(m_clear);
    footer->addStretch(1);
    footer->addWidget(m_quit);
    column->addLayout(footer);

    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_model && m_model->settings().paused == on) {
            m_model->editSettings([on](BrantleSettings &settings) {
                settings.paused = !on;
            });
        }
    });
    connect(m_settings, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) {
            openSettings();
        }
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (!m_model) {
            return;
        }
        // the button goes with the list: the keys stay in the list's place, on the line shown there now, rather
        // than pass on to whatever follows
        if (m_clear->hasFocus()) {
            // moved first, so that hiding the button passes nothing on
            m_historyLine->setText(qs(historyLine(m_model->settings().keepHistory, true).value_or(std::string())));
            m_historyLine->show();
            m_historyLine->setFocus(Qt::OtherFocusReason);
        }
        LinkHistory history = m_model->history();
        history.clear();
        m_model->setHistory(std::move(history));
        gantrix::Announce::post(Words::historyCleared());
    });
    connect(m_quit, &QAbstractButton::clicked, this, [this] {
        if (m_model && m_model->desktop().mac.quit) {
            m_model->desktop().mac.quit();
        }
    });

    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        refresh();
    });
    // a new link leaves the other rows as they were: only rows whose entry changed are drawn again
    model.subscribe(&BrantleModel::historyChanged, this, [this](const LinkHistory &) {
        refreshHistory(false);
    });
    model.subscribe(&BrantleModel::appsChanged, this, [this](const std::vector<AppInfo> &) {
        refresh();
    });
}

PanelView::~PanelView() = default;

std::optional<std::string> PanelView::historyLine(bool keepHistory, bool empty)
{
    if (!keepHistory) {
        return Words::historyOff();
    }
    if (empty) {
        return Words::historyEmpty();
    }
    return std::nullopt;
}

std::optional<std::string> PanelView::pausedName(const BrantleSettings &settings,
    const std::map<std::string, std::string> &safetyNets,
    const Words::Names &names)
{
    const auto app = Browsers::webFallbackApp(settings, safetyNets);
    return app ? std::optional(names.app(*app)) : std::nullopt;
}

void PanelView::refresh()
{
    if (!m_model) {
        return;
    }
    const BrantleSettings &settings = m_model->settings();
    const bool on = !settings.paused;
    if (m_switch->isChecked() != on) {
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(on);
    }
    m_switch->setText(qs(on ? gantrix::Copy::on() : Words::statePaused()));
    m_banner->setVisible(settings.paused);
    if (settings.paused) {
        const auto name = pausedName(settings, m_model->catalog().safetyNets(), m_model->choices().names());
        m_banner->setText(qs(name ? Words::pausedBanner(*name) : Words::pausedNowhere()));
    }
    refreshHistory();
}

void PanelView::refreshHistory(bool allRows)
{
    if (!m_model) {
        return;
    }
    const LinkHistory &history = m_model->history();
    const auto line = historyLine(m_model->settings().keepHistory, history.entries.empty());
    m_historyLine->setVisible(line.has_value());
    m_historyLine->setText(line ? qs(*line) : QString());
    m_list->setVisible(!line.has_value());
    m_clear->setVisible(!history.entries.empty());

    // rows keep their identity by entry, so a row's hover follows its link when new ones arrive above it
    auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
    std::map<gantrix::Uuid, HistoryRow *> kept;
    int index = 0;
    for (const LinkHistory::Entry &entry : history.entries) {
        HistoryRow *row = nullptr;
        if (const auto found = m_rowById.find(entry.id); found != m_rowById.end()) {
            row = found->second;
            m_rowById.erase(found);
            if (allRows || !(row->entry() == entry)) {
                row->setEntry(entry);
            }
        } else {
            row = new HistoryRow(*m_model, entry, m_close, m_rows);
        }
        rows->insertWidget(index++, row);
        kept.emplace(entry.id, row);
    }
    for (const auto &[id, gone] : m_rowById) {
        delete gone;
    }
    m_rowById = std::move(kept);
    orderTabStops();
    HistoryRow::nameApart(this->rows());
    // hidden, the list is fitted when the panel is next measured: measuring text loads the fonts, which a router
    // taking links with its panel closed never needs
    m_listFitted = false;
    if (isVisible()) {
        fitList();
    }
    updateGeometry();
}

// Rows are made as links arrive, after the footer: Tab goes through them as the list shows them, newest first,
// between the card above and the footer below.
void PanelView::orderTabStops()
{
    auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
    QWidget *previous = nullptr;
    for (int i = 0; i < rows->count(); ++i) {
        QWidget *row = rows->itemAt(i)->widget();
        if (row == nullptr) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, row);
        }
        previous = row;
    }
    if (previous != nullptr) {
        QWidget::setTabOrder(previous, m_settings);
    }
    QWidget::setTabOrder(m_settings, m_clear);
    QWidget::setTabOrder(m_clear, m_quit);
}

void PanelView::fitList() const
{
    m_listFitted = true;
    const int content = m_rows->layout()->sizeHint().height();
    const int listHeight = std::min(content, listMaxHeight);
    m_list->setFixedHeight(listHeight);
    // the list's foot fades out through the kit's motion drawing, which draws it inside the panel's own motion
    gantrix::MotionState &state = gantrix::MotionState::of(m_list);
    if (!fades()) {
        state.mask = QBrush();
        state.changed();
        return;
    }
    const double height = std::max(1, listHeight);
    QLinearGradient mask(0, 0, 0, height);
    mask.setColorAt(0, Qt::black);
    mask.setColorAt(std::max(0.0, (height - fadeHeight) / height), Qt::black);
    mask.setColorAt(1, Qt::transparent);
    state.mask = QBrush(mask);
    state.changed();
}

std::vector<HistoryRow *> PanelView::rows() const
{
    std::vector<HistoryRow *> list;
    const QLayout *layout = m_rows->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *row = qobject_cast<HistoryRow *>(layout->itemAt(i)->widget())) {
            list.push_back(row);
        }
    }
    return list;
}

bool PanelView::fades() const
{
    return m_model && m_rowById.size() >= fadeFrom && m_list->isVisibleTo(this);
}

QSize PanelView::sizeHint() const
{
    if (!m_listFitted) {
        fitList();
    }
    const QLayout *column = layout();
    return {panelWidth,
        column->hasHeightForWidth() ? column->totalHeightForWidth(panelWidth) : column->sizeHint().height()};
}

void PanelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitList();
}

void PanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // the newest links are at the top: each opening starts there, wherever the list was scrolled to before
    m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->minimum());
}

} // namespace brantle
