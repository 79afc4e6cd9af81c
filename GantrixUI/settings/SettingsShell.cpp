// SettingsShell's header and tab switching, and TabScroll's sizing, padding and fade.
#include "GantrixUI/settings/SettingsShell.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/motion/MotionState.h"

namespace gantrix
{

namespace
{

/// The height `content` needs at `width`.
int heightAt(const QWidget &content, int width)
{
    const int wanted = content.hasHeightForWidth() ? content.heightForWidth(width) : content.sizeHint().height();
    return std::max({wanted, content.minimumSizeHint().height(), content.minimumHeight()});
}

} // namespace

TabScroll::TabScroll(QWidget *parent)
    : QWidget(parent)
    // while the content fits there is nothing to scroll, so wheel turns pass on to whatever holds the tab
    , m_area(new QScrollArea)
    , m_holder(new QWidget)
    , m_holderLayout(new QVBoxLayout(m_holder))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    m_area->setFrameShape(QFrame::NoFrame);
    // the content's own controls are the stops, not the unnamed area around them
    m_area->setFocusPolicy(Qt::NoFocus);
    // the holder is sized here from the measured height, never stretched to the viewport
    m_area->setWidgetResizable(false);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->setAutoFillBackground(false);
    m_holderLayout->setContentsMargins(0, 0, 0, 0);
    m_holderLayout->setSpacing(0);
    m_area->setWidget(m_holder);
    m_holder->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // the limit follows the screens
    connect(qApp, &QGuiApplication::screenAdded, this, &TabScroll::measure);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TabScroll::measure);
    measure();
}

void TabScroll::setTitle(const QString &title)
{
    // told only when it changes: every tab switch sets it
    nameAccessible(m_area->verticalScrollBar(), title);
}

void TabScroll::setContent(QWidget *content)
{
    if (m_content == content) {
        return;
    }
    delete m_content;
    m_content = content;
    if (m_content) {
        m_holderLayout->addWidget(m_content);
        m_content->installEventFilter(this);
        // a layout shows a new child only once the event loop runs: keys typed right after a switch would find no
        // control of the new tab to go to
        // the page shows as one: each of its controls telling its own showing is noise to a screen reader
        if (m_holder->isVisible()) {
            AccessibleControl::showWhole(m_content);
        }
    }
    m_area->verticalScrollBar()->setValue(0);
    measure();
}

bool TabScroll::fades() const
{
    const MotionState *state = MotionState::find(m_area);
    return state != nullptr && state->mask.style() != Qt::NoBrush;
}

double TabScroll::maxHeight()
{
    std::vector<double> heights;
    for (const QScreen *screen : QGuiApplication::screens()) {
        heights.push_back(screen->availableGeometry().height());
    }
    return maxHeight(heights);
}

double TabScroll::maxHeight(const std::vector<double> &visibleScreenHeights)
{
    if (visibleScreenHeights.empty()) {
        return 600;
    }
    return std::min(*std::min_element(visibleScreenHeights.begin(), visibleScreenHeights.end()) - 160, 600.0);
}

void TabScroll::setScreenHeightsOverride(std::optional<std::vector<double>> heights)
{
    m_screenHeights = std::move(heights);
    measure();
}

double TabScroll::limit() const
{
    return m_screenHeights ? maxHeight(*m_screenHeights) : maxHeight();
}

QSize TabScroll::sizeHint() const
{
    const int width = m_content ? m_content->sizeHint().width() : 0;
    return {width, minimumHeight()};
}

bool TabScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        measure();
    }
    return QWidget::eventFilter(watched, event);
}

void TabScroll::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    measure();
    updateFade();
}

void TabScroll::measure()
{
    if (m_measuring) {
        return;
    }
    m_measuring = true;
    const double max = limit();
    int contentHeight = 0;
    // the room beside the bar, from this view's own width (set at once by a layout, where the area inside learns
    // its size only once shown); before the first layout, unless the width is fixed, the content's own width is the
    // best guess
    const auto room = [this](bool bar) {
        if (!testAttribute(Qt::WA_Resized) && minimumWidth() != maximumWidth() && m_content) {
            return m_content->sizeHint().width();
        }
        return std::max(0, width() - (bar ? m_area->verticalScrollBar()->sizeHint().width() : 0));
    };
    int width = room(false);
    if (m_content) {
        contentHeight = std::max(0, heightAt(*m_content, width));
    }
    m_scrolls = contentHeight > max;
    // the bar is placed now, not on a later turn of the event loop as the area would: the first frame has the
    // page at the width beside the bar that every later frame has
    m_area->setVerticalScrollBarPolicy(m_scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (m_content && m_scrolls && room(true) != width) {
        width = room(true);
        // narrower beside the bar, so taller: still past the limit
        contentHeight = std::max(0, heightAt(*m_content, width));
    }
    m_height = contentHeight + (m_scrolls ? scrollPadding : 0);
    m_holderLayout->setContentsMargins(0, 0, 0, m_scrolls ? static_cast<int>(scrollPadding) : 0);
    m_holder->resize(width, static_cast<int>(m_height));
    const int frame = static_cast<int>(std::round(std::min(max, std::max(m_height, 1.0))));
    if (minimumHeight() != frame || maximumHeight() != frame) {
        setFixedHeight(frame);
        updateGeometry();
    }
    updateFade();
    m_measuring = false;
}

void TabScroll::updateFade()
{
    // the foot fades out through the kit's motion drawing, which draws it with the rows moving inside it
    MotionState &state = MotionState::of(m_area);
    if (!m_scrolls) {
        state.mask = QBrush();
        state.changed();
        return;
    }
    const double bottom = m_area->height();
    QLinearGradient mask(0, 0, 0, bottom);
    const double start = bottom > fadeHeight ? (bottom - fadeHeight) / bottom : 0;
    mask.setColorAt(0, Qt::black);
    mask.setColorAt(start, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    state.mask = QBrush(mask);
    state.changed();
}

SettingsShell::SettingsShell(QString name, double width, Tabs tabs, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_tabs(std::move(tabs))
    , m_scroll(new TabScroll)
{
    ViewEnv::setSettingsGlass(this, true);
    setFixedWidth(static_cast<int>(std::round(width)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    std::vector<int> positions;
    for (int i = 0; i < static_cast<int>(m_tabs.labels.size()); ++i) {
        positions.push_back(i);
    }
    const Binding<int> chosen{[this] {
                                  return m_tabs.selected().value_or(-1);
                              },
        [this](const int &index) {
            m_tabs.choose(index);
            refresh();
            Q_EMIT selectionChanged();
        }};
    m_picker = new ChipPicker(m_name, positions, chosen, std::function<QString(const int &)>([this](const int &index) {
        return m_tabs.labels.at(static_cast<std::size_t>(index));
    }));
    m_picker->setReading(ChipPicker::Reading::tabs);

    auto *icon = new QLabel;
    icon->setFixedSize(24, 24);
    icon->setScaledContents(true);
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(24, 24)));
    AccessibleMark::hide(icon);
    auto *title = new InkLabel(m_name, Font::system15Semibold(), Ink::primary());
    title->setTextFormat(Qt::PlainText);

    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    // the leading inset leaves room for the window buttons
    row->setContentsMargins(84, 8, 18, 16);
    row->setSpacing(8);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(title, 0, Qt::AlignVCenter);
    addFlexibleGap(row, 12);
    row->addWidget(m_picker, 0, Qt::AlignVCenter);
    header->setFixedHeight(8 + 30 + 16);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_scroll, 0, Qt::AlignTop);
    showTab();
}

SettingsShell::~SettingsShell() = default;

void SettingsShell::refresh()
{
    if (m_tabs.selected() != m_shown) {
        showTab();
    }
    m_picker->refresh();
}

void SettingsShell::showTab()
{
    m_shown = m_tabs.selected();
    auto *padded = new QWidget;
    auto *layout = new QHBoxLayout(padded);
    layout->setContentsMargins(18, 0, 18, 0);
    if (QWidget *content = m_tabs.build()) {
        layout->addWidget(content);
    }
    m_scroll->setContent(padded);
    adjustSize();
}

bool SettingsShell::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // a window follows its content's height, as the tab area grows and shrinks
    if (event->type() == QEvent::LayoutRequest && isWindow()) {
        adjustSize();
    }
    return handled;
}

void SettingsShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Backdrop::of(this).paint(painter, QRectF(rect()));
}

} // namespace gantrix
