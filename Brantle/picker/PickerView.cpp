// The picker's view of one request (header, choice grid, remember switch and key help) and the card holding it.
#include "Brantle/picker/PickerView.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QBoxLayout>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include "Brantle/picker/PickerPieces.h"
#include "Brantle/picker/PickerTile.h"
#include "BrantleCore/ChoiceNames.h"
#include "BrantleCore/HostPattern.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/PickerGrid.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/controls/KeyCap.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "GantrixUI/motion/Motion.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

// as long as the panel waits before it hides after a choice
constexpr double chosenSeconds = 0.16;

using platform::qs;

/// Marks that turn the direction of the text after them (embeddings, overrides, isolates and the direction marks).
bool turnsDirection(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

/// `text` on one line, drawn in the order it is written: a crafted link's control characters and direction marks
/// (with which a file name or address can read backwards) become blanks.
std::string shownText(const std::string &text)
{
    QString shown = QString::fromStdString(text);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || turnsDirection(c.unicode())) {
            c = QLatin1Char(' ');
        }
    }
    return shown.toStdString();
}

} // namespace

PickerView::PickerView(PickerState &state, PickerActions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
{
    const PickerRequest &request = *state.request();
    m_column = new QVBoxLayout(this);
    // the card's padding at the sides is partly the view's own, so a picked tile at the grid's edge can grow into it
    m_column->setContentsMargins(growthRoom, 0, growthRoom, 0);
    m_column->setSpacing(12);

    // header: kind, subject, copy
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_kind = new KindSymbol(symbol(request.url), this);
    gantrix::AccessibleMark::hide(m_kind);
    header->addWidget(m_kind, 0, Qt::AlignVCenter);
    m_subject = new SubjectLine(QString(), this);
    header->addWidget(m_subject, 1, Qt::AlignVCenter);
    gantrix::addFlexibleGap(header, 8, 0);
    auto *copy = new CopyButton(this);
    connect(copy, &QAbstractButton::clicked, this, [copyLink = m_actions.copy] {
        copyLink();
    });
    header->addWidget(copy, 0, Qt::AlignVCenter);
    m_column->addLayout(header);

    // footer: the remember switch (links with a site only) and the key help; the choices go above it
    m_footer = new QBoxLayout(QBoxLayout::LeftToRight);
    m_hints = new KeyHints(this);
    m_column->addLayout(m_footer);

    // the picked tile grows and the others fade on the kit's own ease-out, in the time the panel waits to hide
    m_chosenAnimation = new gantrix::MotionAnimation(
        gantrix::Anim{gantrix::Anim::Timed{chosenSeconds, gantrix::MotionSpec::Curve::easeOut()}},
        this);
    connect(m_chosenAnimation, &QVariantAnimation::valueChanged, this, &PickerView::showChosen);
    connect(&state, &PickerState::focusChanged, this, [this] {
        showFocus(true);
    });
    connect(&state, &PickerState::chosenChanged, this, [this] {
        m_chosenAnimation->stop();
        if (m_state.chosen()) {
            m_chosenAnimation->run();
            // a card drawn offscreen shows the mark at its end at once
            if (gantrix::ViewEnv::of(this).offscreen) {
                m_chosenAnimation->setCurrentTime(m_chosenAnimation->duration());
            }
        }
        showChosen();
    });
    connect(&state, &PickerState::rememberChanged, this, &PickerView::showRemember);
    // Settings' key, as in the program's other windows
    auto *settingsKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    settingsKey->setContext(Qt::WindowShortcut);
    connect(settingsKey, &QShortcut::activated, this, [settings = m_actions.settings] {
        settings();
    });
    showRequest();
}

void PickerView::showRequest()
{
    const PickerRequest &request = *m_state.request();
    m_kind->setSymbol(symbol(request.url));
    const std::string subjectText = subject(request.url);
    m_subject->setText(qs(subjectText));
    m_subject->setAccessibleName(qs(Words::pickerOpening(subjectText)));

    // the same choices with the same icons (the usual case: the same browsers for every link) keep their tiles
    std::vector<qint64> iconKeys;
    for (const Browsers::Choice &choice : request.choices) {
        const auto icon = m_state.icons.find(choice.target.app);
        iconKeys.push_back(icon == m_state.icons.end() ? 0 : icon->second.cacheKey());
    }
    if ((m_choiceArea == nullptr && m_grid == nullptr) || request.choices != m_choices || iconKeys != m_iconKeys) {
        m_choices = request.choices;
        m_iconKeys = std::move(iconKeys);
        buildChoices();
    } else if (m_scroll != nullptr) {
        m_scroll->verticalScrollBar()->setValue(0);
    }

    // Shift opens a private window of any browser that has one, whatever the link
    m_hints->showPrivate(std::any_of(request.choices.begin(), request.choices.end(), [](const Browsers::Choice &c) {
        return Browsers::supportsPrivate(c.target.app);
    }));

    m_clickModifiers = {};
    m_site = rememberSite(request.url);
    if (m_site) {
        const QString label = qs(Words::rememberFor(shownText(*m_site)));
        if (m_rememberRow == nullptr) {
            m_rememberRow = new QWidget(this);
            auto *row = new QHBoxLayout(m_rememberRow);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            m_remember = new gantrix::TickToggle(label, m_state.remember(), m_rememberRow);
            m_remember->setFocusPolicy(Qt::NoFocus);
            row->addWidget(m_remember, 0, Qt::AlignVCenter);
            auto *key = new gantrix::KeyCap(commandKey('R'), m_rememberRow);
            gantrix::AccessibleMark::hide(key);
            // the cap is drawn for the eye; a screen reader hears the key with the switch
            gantrix::tellShortcut(m_remember, commandKey('R'));
            row->addWidget(key, 0, Qt::AlignVCenter);
            m_rememberRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(m_remember, &QAbstractButton::toggled, this, [this](bool on) {
                if (m_site && m_state.remember() != on) {
                    m_state.setRemember(on);
                }
            });
        } else {
            m_remember->setText(label);
        }
    }
    if (m_rememberRow != nullptr) {
        m_rememberRow->setVisible(m_site.has_value());
    }
    setFooterStacked(false);
    // a new request starts at the top of its grid
    showFocus(false);
    showChosen();
}

void PickerView::buildChoices()
{
    delete m_choiceArea;
    m_choiceArea = nullptr;
    m_scroll = nullptr;
    if (m_grid != nullptr) {
        // the tiles shown whole are the view's own children, in a grid of its layout
        for (ChoiceTile *tile : m_tiles) {
            delete tile;
        }
        m_column->removeItem(m_grid);
        delete m_grid;
        m_grid = nullptr;
    }
    m_tiles.clear();
    const int count = static_cast<int>(m_choices.size());
    if (count == 0) {
        auto *nothing = new gantrix::InkLabel(qs(Words::pickerNothing()),
            gantrix::Font::plain13(),
            gantrix::Ink::secondary(),
            this);
        nothing->setContentsMargins(0, 12, 0, 12);
        m_choiceArea = nothing;
        m_column->insertWidget(1, nothing);
        nothing->show();
        return;
    }
    // a grid shown whole is no widget of its own: a picked tile grows past the grid's edges into the card's padding,
    // where a widget of the grid's size would cut it
    const bool scrolls = PickerGrid::rows(count) > maxRowsShown;
    QWidget *grid = scrolls ? new QWidget : nullptr;
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(gridPadding, gridPadding, gridPadding, gridPadding);
    cells->setHorizontalSpacing(columnSpacing);
    cells->setVerticalSpacing(columnSpacing);
    cells->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    const int columns = PickerGrid::columns(count);
    // two profiles of one browser by one name read apart by their folders
    const std::vector<std::string> spoken = Browsers::spokenLabels(m_choices);
    for (int i = 0; i < count; ++i) {
        const Browsers::Choice &choice = m_choices[static_cast<std::size_t>(i)];
        const auto icon = m_state.icons.find(choice.target.app);
        auto *tile = new ChoiceTile(
            choice,
            ChoiceTile::number(i),
            icon == m_state.icons.end() ? QIcon() : icon->second,
            [this, choose = m_actions.choose, i] {
                const bool shift = m_clickModifiers.testFlag(Qt::ShiftModifier);
                m_clickModifiers = {};
                choose(i, shift);
            },
            scrolls ? grid : this);
        tile->setAccessibleName(QString::fromStdString(spoken[static_cast<std::size_t>(i)]));
        tile->installEventFilter(this);
        cells->addWidget(tile, i / columns, i % columns);
        m_tiles.push_back(tile);
    }
    if (!scrolls) {
        m_grid = cells;
        m_column->insertLayout(1, cells);
        // tiles made after the view is on screen show with it
        for (ChoiceTile *tile : m_tiles) {
            tile->show();
        }
        return;
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // a thin grey bar that reads on light and dark glass alike
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.5); border-radius: 3px;"
                       " min-height: 24px; margin: 1px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    m_scroll->setWidget(grid);
    // the glass shows through: the scroll view and the grid paint no background of their own
    m_scroll->viewport()->setAutoFillBackground(false);
    grid->setAutoFillBackground(false);
    m_scroll->setFixedSize(gridWidth(columns) + m_scroll->verticalScrollBar()->sizeHint().width(), scrollHeight);
    m_choiceArea = m_scroll;
    m_column->insertWidget(1, m_choiceArea, 0, Qt::AlignHCenter);
    // children made after the view is on screen show with it
    m_choiceArea->show();
}

PickerView::~PickerView() = default;

void PickerView::setFooterStacked(bool stacked)
{
    m_stacked = stacked;
    while (m_footer->count() > 0) {
        delete m_footer->takeAt(0);
    }
    arrangeFooter();
    // the new arrangement is measured at once
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
}

bool PickerView::eventFilter(QObject *watched, QEvent *event)
{
    // a click's own modifiers: on Wayland the keyboard cannot be asked which keys are held
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        m_clickModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    }
    return QWidget::eventFilter(watched, event);
}

void PickerView::arrangeFooter()
{
    if (m_stacked) {
        m_footer->setDirection(QBoxLayout::TopToBottom);
        m_footer->setSpacing(8);
        if (m_site) {
            m_footer->addWidget(m_rememberRow, 0, Qt::AlignLeft);
        }
        m_footer->addWidget(m_hints, 0, Qt::AlignLeft);
        return;
    }
    m_footer->setDirection(QBoxLayout::LeftToRight);
    m_footer->setSpacing(12);
    if (m_site) {
        m_footer->addWidget(m_rememberRow, 0, Qt::AlignVCenter);
    }
    gantrix::addFlexibleGap(m_footer, 8);
    m_footer->addWidget(m_hints, 0, Qt::AlignVCenter);
}

std::string PickerView::subject(const gantrix::Url &url)
{
    const LinkKind kind = LinkKind::of(url);
    if (kind == LinkKind::web()) {
        return shownText(url.host().value_or(url.absoluteString()));
    }
    if (kind == LinkKind::file()) {
        return shownText(url.lastPathComponent());
    }
    const std::string scheme = url.scheme();
    const std::string cut = scheme.empty() ? std::string(":") : scheme + ":";
    std::string text = url.absoluteString();
    for (std::size_t at = text.find(cut); at != std::string::npos; at = text.find(cut, at)) {
        text.erase(at, cut.size());
    }
    return shownText(text);
}

std::string_view PickerView::symbol(const gantrix::Url &url)
{
    const LinkKind kind = LinkKind::of(url);
    if (kind == LinkKind::file()) {
        return "doc";
    }
    return kind == LinkKind::mail() ? "envelope" : "link";
}

std::optional<std::string> PickerView::rememberSite(const gantrix::Url &url)
{
    const auto host = url.host();
    if (LinkKind::of(url) != LinkKind::web() || !host) {
        return std::nullopt;
    }
    return HostPattern::remembering(*host).host;
}

int PickerView::gridWidth(int columns)
{
    return columns * ChoiceTile::width + (columns - 1) * columnSpacing + 2 * gridPadding;
}

void PickerView::showFocus(bool scroll)
{
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i]->setFocused(static_cast<int>(i) == m_state.focus());
    }
    const int focus = m_state.focus();
    if (scroll && m_scroll != nullptr && focus >= 0 && focus < static_cast<int>(m_tiles.size())) {
        m_scroll->ensureWidgetVisible(m_tiles[static_cast<std::size_t>(focus)], 0, 0);
    }
}

void PickerView::showChosen()
{
    const std::optional<int> chosen = m_state.chosen();
    const double progress =
        m_chosenAnimation->state() == QAbstractAnimation::Running ? m_chosenAnimation->currentValue().toDouble() : 1.0;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int index = static_cast<int>(i);
        m_tiles[i]->setMark(1 + (ChoiceTile::scale(chosen, index) - 1) * progress,
            1 + (ChoiceTile::opacity(chosen, index) - 1) * progress);
    }
}

void PickerView::showRemember()
{
    if (m_remember != nullptr && m_remember->isChecked() != m_state.remember()) {
        m_remember->setChecked(m_state.remember());
    }
}

PickerRoot::PickerRoot(PickerState &state, PickerActions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
{
    auto *layout = new QVBoxLayout(this);
    // the view holds the rest of the side padding itself
    layout->setContentsMargins(16 - PickerView::growthRoom, 20, 16 - PickerView::growthRoom, 16);
    layout->setSpacing(0);
    setMinimumWidth(minimumWidth);
    connect(&state, &PickerState::requestChanged, this, &PickerRoot::showRequest);
    connect(&state, &PickerState::accentChanged, this, [this] {
        gantrix::ViewEnv::setAccent(this, m_state.accent());
    });
    gantrix::ViewEnv::setAccent(this, state.accent());
    if (state.request()) {
        showRequest();
    }
}

PickerRoot::~PickerRoot() = default;

void PickerRoot::showRequest()
{
    if (m_view != nullptr) {
        m_view->showRequest();
        return;
    }
    m_view = new PickerView(m_state, m_actions, this);
    layout()->addWidget(m_view);
    // a card already on screen shows its new content at once
    m_view->show();
}

QSize PickerRoot::fit(int maxWidth)
{
    if (m_view == nullptr) {
        // nothing asked yet: a clear point
        return QSize(1, 1);
    }
    m_view->setFooterStacked(false);
    const QSize oneLine = gantrix::HostedPanel::fittingSize(this);
    if (oneLine.width() <= maxWidth) {
        return oneLine;
    }
    // too wide for the screen: the subject may be cut, the rest keeps its width
    const auto least = [this] {
        return std::max(minimumWidth, minimumSizeHint().width());
    };
    const int oneLineLeast = least();
    m_view->setFooterStacked(true);
    QSize fitted = gantrix::HostedPanel::fittingSize(this);
    int fittedLeast = least();
    // a footer that fits beside a cut subject, or that does not make the card wider (a wide grid), stays on one line
    if (oneLineLeast <= maxWidth || oneLineLeast <= fittedLeast) {
        m_view->setFooterStacked(false);
        fitted = gantrix::HostedPanel::fittingSize(this);
        fittedLeast = oneLineLeast;
    }
    fitted.setWidth(std::min(fitted.width(), std::max(maxWidth, fittedLeast)));
    return fitted;
}

void PickerRoot::paintEvent(QPaintEvent *)
{
    if (m_view == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    const gantrix::Backdrop backdrop = gantrix::Backdrop::of(this);
    painter.save();
    painter.setClipPath(gantrix::Look::continuousRoundedRect(shape, cornerRadius));
    backdrop.paint(painter, shape);
    painter.restore();
    gantrix::Look::strokeInside(painter,
        shape,
        cornerRadius,
        1,
        gantrix::Surface::cardStroke().resolve(backdrop.scheme));
}

} // namespace brantle
