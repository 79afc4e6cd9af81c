// TickTableView's cell reuse, scrolling, selection, clicks and keys.
#include "GantrixUI/controls/TickTableView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "GantrixUI/foundation/KeyPolicy.h"
#include "Platform/KeyAdapter.h"

namespace gantrix
{

TickTableCell::TickTableCell(QString identifier, QWidget *parent)
    : QWidget(parent)
    , m_identifier(std::move(identifier))
{
}

void TickTableCell::setContent(QWidget *content)
{
    if (content == m_content) {
        return;
    }
    // The previous content is freed before the new one is adopted. The QPointer reads null if that
    // widget was already destroyed elsewhere, so the delete then does nothing.
    delete m_content.data();
    m_content = content;
    if (content) {
        content->setParent(this);
        // Fitting the content happens only here and in resizeEvent, so the content's own size
        // hints never change the cell's size.
        content->setGeometry(rect());
        content->show();
    }
}

void TickTableCell::resizeEvent(QResizeEvent *)
{
    if (m_content) {
        m_content->setGeometry(rect());
    }
}

TickTableView::TickTableView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // the area's own scroll bar keeps the position and takes no room; the scroller drawn is an overlay
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // m_offsets always holds at least the leading 0. This keeps numberOfRows at 0 and makes
    // m_offsets.back() valid before any source has been read.
    m_offsets.push_back(0);

    m_scroller = new QScrollBar(Qt::Vertical, this);
    m_scroller->setObjectName(QStringLiteral("scroller"));
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->hide();
    // a thin scroller that suits both appearances, as overlay scrollers look
    m_scroller->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    QScrollBar *const position = verticalScrollBar();
    // The hidden area bar owns the range and position, and the overlay mirrors them. Drags on the
    // overlay write back to the area bar. QAbstractSlider emits valueChanged only on a real
    // change, so this two-way link does not loop.
    connect(position, &QAbstractSlider::rangeChanged, m_scroller, &QAbstractSlider::setRange);
    connect(position, &QAbstractSlider::valueChanged, m_scroller, &QAbstractSlider::setValue);
    connect(m_scroller, &QAbstractSlider::valueChanged, position, &QAbstractSlider::setValue);
    // it shows while the rows move and hides once they rest
    m_idle = new QTimer(this);
    m_idle->setObjectName(QStringLiteral("scrollerIdle"));
    m_idle->setSingleShot(true);
    m_idle->setInterval(scrollerRest);
    // Every position change restarts the idle countdown, whether it comes from the wheel, keys, a
    // drag or scrollRowToVisible.
    connect(position, &QAbstractSlider::valueChanged, this, &TickTableView::showScroller);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // not while the pointer holds or rests on it
        if (m_scroller->isSliderDown() || m_scroller->underMouse()) {
            // While the overlay is held or hovered, the check simply repeats after another
            // scrollerRest.
            m_idle->start();
            return;
        }
        m_scroller->hide();
    });
}

void TickTableView::showScroller()
{
    // When the content fits, the range is 0..0, and the overlay stays hidden.
    if (m_scroller->maximum() <= m_scroller->minimum()) {
        return;
    }
    m_scroller->raise();
    m_scroller->show();
    m_idle->start();
}

void TickTableView::placeScroller()
{
    const QRect area = viewport()->geometry();
    const int width = m_scroller->sizeHint().width();
    // QRect::right() is width minus 1, hence the +1. With a viewport at x 0 and width 300 and a
    // scroller 8 wide, the overlay lands at x 292.
    m_scroller->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
}

TickTableView::~TickTableView()
{
    // the source may already be gone while the children are freed
    m_source = nullptr;
}

void TickTableView::setRowHeight(std::optional<double> height)
{
    // The new height takes effect only at the next readHeights, through reloadData or
    // noteNumberOfRowsChanged.
    m_rowHeight = height;
}

void TickTableView::readHeights()
{
    // A negative count from the source is treated as 0, and so is a missing source.
    const int count = m_source ? std::max(0, m_source->numberOfRows()) : 0;
    m_offsets.assign(static_cast<std::size_t>(count) + 1, 0);
    for (int row = 0; row < count; ++row) {
        double height = m_rowHeight.value_or(17);
        if (!m_rowHeight) {
            // A fixed row height wins over the source. Without one, the source's height is used,
            // falling back to 17.
            height = m_source->heightOfRow(row).value_or(17);
        }
        // The offsets are running sums, with negative heights counted as 0. Heights 17, 30 and 17
        // give offsets 0, 17, 47 and 64.
        m_offsets[static_cast<std::size_t>(row) + 1] = m_offsets[static_cast<std::size_t>(row)] + std::max(0.0, height);
    }
    // A selection beyond the new count is dropped without calling selectionChanged.
    if (m_selected >= count) {
        m_selected = -1;
    }
    updateScrollBar();
}

void TickTableView::updateScrollBar()
{
    const int total = static_cast<int>(std::ceil(m_offsets.back()));
    const int page = viewport()->height();
    // With a total of 64 and a page of 40, the range is 0..24. With a total of 30, it is 0..0.
    verticalScrollBar()->setRange(0, std::max(0, total - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(m_rowHeight ? static_cast<int>(*m_rowHeight) : 20);
    m_scroller->setPageStep(page);
    m_scroller->setSingleStep(verticalScrollBar()->singleStep());
    if (m_scroller->maximum() <= m_scroller->minimum()) {
        m_scroller->hide();
    }
}

void TickTableView::releaseRowsFrom(int first)
{
    // m_shown is ordered by row, so lower_bound releases exactly the rows at or after first. Their
    // cells stay children of the viewport, hidden, in the pool.
    for (auto it = m_shown.lower_bound(first); it != m_shown.end();) {
        if (it->second) {
            it->second->hide();
            m_pool.push_back(it->second);
        }
        it = m_shown.erase(it);
    }
}

void TickTableView::reloadData()
{
    ++m_reloads;
    // Releasing every cell before reading heights means layoutRows asks the source again for each
    // visible row.
    releaseRowsFrom(0);
    readHeights();
    layoutRows();
}

void TickTableView::noteNumberOfRowsChanged()
{
    ++m_notes;
    readHeights();
    // This runs after readHeights, so numberOfRows is already the new count. Rows below it keep
    // their cells and are only moved.
    releaseRowsFrom(numberOfRows());
    layoutRows();
}

int TickTableView::rowAt(double y) const
{
    const double content = y + verticalScrollBar()->value();
    if (content < 0 || content >= m_offsets.back()) {
        return -1;
    }
    // upper_bound finds the first offset above content, and the row is one before it. With offsets
    // 0, 17, 47, 64 and content 17, it lands on 47 at index 2, giving row 1. Rows of zero height
    // are never returned.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), content);
    return static_cast<int>(it - m_offsets.begin()) - 1;
}

QRectF TickTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows()) {
        // An out-of-range row gives a null rectangle, which scrollRowToVisible checks for.
        return {};
    }
    const auto index = static_cast<std::size_t>(row);
    return {0,
        m_offsets[index] - verticalScrollBar()->value(),
        static_cast<double>(viewport()->width()),
        m_offsets[index + 1] - m_offsets[index]};
}

void TickTableView::layoutRows()
{
    if (!m_source) {
        return;
    }
    const int count = numberOfRows();
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    int first = count;
    int last = -1;
    if (count > 0) {
        first = static_cast<int>(std::upper_bound(m_offsets.begin(), m_offsets.end(), top) - m_offsets.begin()) - 1;
        first = std::clamp(first, 0, count - 1);
        // lower_bound excludes a row that starts exactly at the bottom edge. With offsets 0, 17,
        // 47, 64, top 10 and a viewport 30 high, first is 0 and last is 1. With no rows, first
        // stays 0 and last stays -1, so every cell is released and none is requested.
        last = static_cast<int>(std::lower_bound(m_offsets.begin(), m_offsets.end(), bottom) - m_offsets.begin()) - 1;
        last = std::clamp(last, first, count - 1);
    }
    // rows that left the screen give their cells back first, so the new rows can reuse them
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        // Entries whose cell was destroyed elsewhere are also dropped here.
        if (it->first < first || it->first > last || !it->second) {
            if (it->second) {
                it->second->hide();
                m_pool.push_back(it->second);
            }
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        // operator[] inserts an empty entry, which is erased again if the source gives no cell.
        QPointer<TickTableCell> &cell = m_shown[row];
        if (!cell) {
            cell = m_source->viewForRow(row, *this);
            if (!cell) {
                m_shown.erase(row);
                continue;
            }
            // The source may return a pooled cell without going through makeViewWithIdentifier.
            // Erasing it here keeps one cell from serving two rows.
            std::erase(m_pool, cell);
            if (cell->parentWidget() != viewport()) {
                cell->setParent(viewport());
            }
        }
        // Cells that are kept are repositioned on every layout, because scrolling moves rectOfRow.
        // toAlignedRect rounds fractional offsets outward.
        cell->setGeometry(rectOfRow(row).toAlignedRect());
        cell->show();
    }
}

std::vector<std::pair<int, TickTableCell *>> TickTableView::availableRowViews() const
{
    std::vector<std::pair<int, TickTableCell *>> views;
    for (const auto &[row, cell] : m_shown) {
        if (cell) {
            views.emplace_back(row, cell.data());
        }
    }
    return views;
}

TickTableCell *TickTableView::makeViewWithIdentifier(const QString &identifier)
{
    for (auto it = m_pool.begin(); it != m_pool.end(); ++it) {
        // The first live pooled cell of the matching kind is taken out of the pool, so it cannot
        // be handed out again.
        if (*it && (*it)->identifier() == identifier) {
            TickTableCell *cell = it->data();
            m_pool.erase(it);
            return cell;
        }
    }
    // Destroyed cells are pruned only when no match was found.
    std::erase_if(m_pool, [](const QPointer<TickTableCell> &cell) {
        return cell.isNull();
    });
    return nullptr;
}

void TickTableView::selectRow(int row)
{
    // Any out-of-range row means no selection. Repeating the current selection tells the source
    // nothing.
    const int target = row >= 0 && row < numberOfRows() ? row : -1;
    if (target == m_selected) {
        return;
    }
    m_selected = target;
    viewport()->update();
    if (m_source) {
        m_source->selectionChanged();
    }
}

void TickTableView::scrollRowToVisible(int row)
{
    const QRectF rect = rectOfRow(row);
    if (rect.isNull()) {
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (rect.top() < 0) {
        // The view scrolls up by the overhang above, or else down by the overhang below. With a
        // viewport 40 high and a row spanning 30..47, the value grows by 7.
        bar->setValue(bar->value() + static_cast<int>(std::floor(rect.top())));
    } else if (rect.bottom() > viewport()->height()) {
        bar->setValue(bar->value() + static_cast<int>(std::ceil(rect.bottom() - viewport()->height())));
    }
}

void TickTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range must follow the new page size before the overlay is placed and rows are laid out
    // against it.
    updateScrollBar();
    placeScroller();
    layoutRows();
}

void TickTableView::scrollContentsBy(int, int)
{
    // No pixels are scrolled. The cells are only repositioned against the new value.
    layoutRows();
}

void TickTableView::mousePressEvent(QMouseEvent *event)
{
    // Focus is taken before the button check, so a click with any button gives the table the keys.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // -1 is stored too, so clickedRow reports a click on empty space.
    m_clicked = rowAt(event->position().y());
    if (m_clicked < 0) {
        deselectAll();
    } else if (!m_source || m_source->shouldSelect(m_clicked)) {
        selectRow(m_clicked);
    }
    event->accept();
}

void TickTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    m_clicked = rowAt(event->position().y());
    if (m_source) {
        // doubleClicked takes no row, so the source reads clickedRow, set just above.
        m_source->doubleClicked();
    }
    event->accept();
}

void TickTableView::keyPressEvent(QKeyEvent *event)
{
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(*event);
    // a held Return or Space opens or ticks once; held arrows go on moving
    const bool activation =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Events for these keys that KeyPolicy::isPress rejects are accepted and dropped. Neither the
    // source nor the scroll area sees them.
    if (activation && !KeyPolicy::isPress(*event)) {
        event->accept();
        return;
    }
    // Keys that KeyAdapter cannot map skip the source and get the scroll area's default handling.
    if (m_source && key && m_source->keyDown(*key)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool TickTableView::event(QEvent *event)
{
    // the window's shortcuts must not take the keys the table answers
    if (event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Shift is not counted, so Shift+Down is still claimed while Ctrl+Down is left to the
        // shortcuts.
        const auto mods = keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        switch (keyEvent->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (mods == Qt::NoModifier) {
                // Accepting the override makes Qt deliver the key to keyPressEvent instead of
                // firing a window shortcut.
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QAbstractScrollArea::event(event);
}

} // namespace gantrix
