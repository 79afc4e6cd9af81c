// What assistive technology reads of a window in this process: its elements through Qt's accessibility interfaces,
// the way the desktop's accessibility bridge reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QStringList>

class QWidget;

namespace brantle::test
{

/// One element as the bridge reads it.
struct AccessNode {
    QAccessibleInterface *element = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    /// The text interface's text (how the bus reads a value), else the numeric value written out; else empty.
    std::string value;
    QAccessible::State state;
    QStringList actions;
    int depth = 0;

    /// Runs the action `name`; false when the element offers none by that name.
    bool act(const QString &name) const;
};

/// Every element of `widget` and below, in reading order, leaving out hidden ones with everything inside them.
std::vector<AccessNode> accessTree(QWidget *widget);
/// The first element with `role` and `name`; none without one.
std::optional<AccessNode>
findAccess(const std::vector<AccessNode> &nodes, QAccessible::Role role, std::string_view name);
/// The elements a user can reach (focusable, or pressable) that have no name: nothing to read out.
std::vector<AccessNode> unnamedControls(const std::vector<AccessNode> &nodes);
/// One element a line, indented (failure messages).
std::string describe(const std::vector<AccessNode> &nodes);

} // namespace brantle::test
