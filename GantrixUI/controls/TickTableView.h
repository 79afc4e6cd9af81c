// TickTableView: a virtual list of hosted rows with reused cells, and its row source.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

class QScrollBar;
class QTimer;

namespace platform
{
struct MacKey;
}

namespace gantrix
{

class TickTableView;

/// A row view of the table: a cell of one reuse kind holding one content widget that fills it.
class TickTableCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TickTableCell)

public:
    /// A cell of the reuse kind `identifier`; its content never sizes the cell.
    explicit TickTableCell(QString identifier, QWidget *parent = nullptr);

    const QString &identifier() const { return m_identifier; }
    /// The content shown now (none before the first fill).
    QWidget *content() const { return m_content; }
    /// Shows `content` over the whole cell; a different widget than before replaces (and frees) the old one.
    void setContent(QWidget *content);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_identifier;
    QPointer<QWidget> m_content;
};

/// What the table asks of the one that serves it, by row index.
class TickTableSource
{
public:
    virtual ~TickTableSource() = default;
    virtual int numberOfRows() const = 0;
    /// The height of a row when the table has no fixed row height; none: the table's row height.
    virtual std::optional<double> heightOfRow(int) const { return std::nullopt; }
    /// The cell for a row (from the table's reuse pool or new); none to leave the row empty.
    virtual TickTableCell *viewForRow(int row, TickTableView &table) = 0;
    virtual bool shouldSelect(int row) const = 0;
    virtual void selectionChanged() = 0;
    virtual void doubleClicked() = 0;
    /// True when the key was used; false lets the table's own key handling run.
    virtual bool keyDown(const platform::MacKey &key) = 0;
};

/// A virtual list of hosted rows: only the rows on screen have cells, which are cached by reuse kind. One row at
/// most is selected; the selection draws no highlight (the rows show it themselves). Clicks select through the
/// source's permission, a double click opens, keys go to the source first.
class TickTableView final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TickTableView)

public:
    explicit TickTableView(QWidget *parent = nullptr);
    ~TickTableView() override;

    void setSource(TickTableSource *source) { m_source = source; }
    /// A fixed height for every row; none asks the source row by row.
    void setRowHeight(std::optional<double> height);
    std::optional<double> rowHeight() const { return m_rowHeight; }

    int numberOfRows() const { return static_cast<int>(m_offsets.empty() ? 0 : m_offsets.size() - 1); }
    /// -1 when no row is selected.
    int selectedRow() const { return m_selected; }
    /// The row of the last click or double click; -1 when it hit no row.
    int clickedRow() const { return m_clicked; }
    /// Selects just `row` (or nothing for a negative row) and tells the source when that changed.
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }

    /// Forgets every row view and asks the source again for the count, heights and visible rows.
    void reloadData();
    /// Reads the count (and heights) again, keeping the row views still in range.
    void noteNumberOfRowsChanged();
    /// Scrolls the least amount that shows the whole row.
    void scrollRowToVisible(int row);

    /// The rows that have a cell now, with their cells, in row order.
    std::vector<std::pair<int, TickTableCell *>> availableRowViews() const;
    /// A cached cell of the kind that no row uses now, or none.
    TickTableCell *makeViewWithIdentifier(const QString &identifier);

    /// The row at a viewport position, -1 when none.
    int rowAt(double y) const;
    /// The rectangle of a row in viewport coordinates.
    QRectF rectOfRow(int row) const;

    /// How long the scroller stays after the rows stopped moving.
    static constexpr std::chrono::milliseconds scrollerRest{1000};
    /// The scroller over the rows' right edge: shown while they scroll, hidden when they rest.
    QScrollBar *scroller() const { return m_scroller; }

    /// How often the table reloaded or noted a count change (what tests look at).
    int reloadCount() const { return m_reloads; }
    int noteCount() const { return m_notes; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void readHeights();
    void updateScrollBar();
    void layoutRows();
    void releaseRowsFrom(int first);
    void showScroller();
    void placeScroller();

    TickTableSource *m_source = nullptr;
    std::optional<double> m_rowHeight;
    std::vector<double> m_offsets; ///< top of each row, and the end of the last
    std::map<int, QPointer<TickTableCell>> m_shown;
    std::vector<QPointer<TickTableCell>> m_pool;
    int m_selected = -1;
    int m_clicked = -1;
    int m_reloads = 0;
    int m_notes = 0;
    QScrollBar *m_scroller = nullptr;
    QTimer *m_idle = nullptr;
};

} // namespace gantrix
