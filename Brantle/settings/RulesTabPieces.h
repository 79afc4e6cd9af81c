// The rules tab's small drawn pieces: the line between rows, the decision's branch mark and the list's drop body.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include <QWidget>

namespace brantle
{

/// A 1-point line between two rows of the list.
class Hairline final : public QWidget
{
public:
    Hairline();

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The branch symbol in the accent's ink, beside the link tester's decision.
class BranchMark final : public QWidget
{
public:
    BranchMark();

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The list's body: takes rows dropped onto it and shows where one would land.
class DropBody final : public QWidget
{
public:
    /// Where a rule dropped at a height lands: its list-move offset and the height of the line that shows it.
    std::function<std::optional<std::pair<std::size_t, int>>(int y)> place;
    std::function<void(std::size_t from, std::size_t offset)> dropped;

    DropBody();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<int> m_line;
};

} // namespace brantle
