// The rules tab's small drawn pieces: the line between rows and the decision's branch mark.
#pragma once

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

} // namespace brantle
