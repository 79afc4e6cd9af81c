// Walks Qt's accessibility interfaces as the desktop's bridge does.
#include "Brantle/tests/AccessTree.h"

#include <QWidget>

namespace brantle::test
{

namespace
{

// Prefers the text interface and reads its whole text, from 0 to its character count. An element
// without one falls back to its current value written as a string. An element with neither gives
// an empty string.
std::string valueOf(QAccessibleInterface *element)
{
    if (QAccessibleTextInterface *text = element->textInterface()) {
        return text->text(0, text->characterCount()).toStdString();
    }
    if (QAccessibleValueInterface *value = element->valueInterface()) {
        return value->currentValue().toString().toStdString();
    }
    return {};
}

// Walks depth first and pushes each element before its children, so the vector is in reading
// order. Each child follows its parent with a depth one greater. Returning at an invisible element
// drops its whole subtree.
void walk(QAccessibleInterface *element, int depth, std::vector<AccessNode> &nodes)
{
    if (element == nullptr || !element->isValid() || element->state().invisible) {
        return;
    }
    AccessNode node;
    node.element = element;
    node.role = element->role();
    node.name = element->text(QAccessible::Name).toStdString();
    node.value = valueOf(element);
    node.state = element->state();
    // An element with no action interface gets an empty list rather than a null lookup.
    node.actions = element->actionInterface() ? element->actionInterface()->actionNames() : QStringList();
    node.depth = depth;
    nodes.push_back(node);
    for (int i = 0; i < element->childCount(); ++i) {
        walk(element->child(i), depth + 1, nodes);
    }
}

} // namespace

// The name is checked against the offered actions before doAction is called. This lets the caller
// tell a missing action (false) from one that ran.
bool AccessNode::act(const QString &name) const
{
    QAccessibleActionInterface *actions = element != nullptr ? element->actionInterface() : nullptr;
    if (actions == nullptr || !actions->actionNames().contains(name)) {
        return false;
    }
    actions->doAction(name);
    return true;
}

std::vector<AccessNode> accessTree(QWidget *widget)
{
    std::vector<AccessNode> nodes;
    walk(QAccessible::queryAccessibleInterface(widget), 0, nodes);
    return nodes;
}

std::optional<AccessNode>
findAccess(const std::vector<AccessNode> &nodes, QAccessible::Role role, std::string_view name)
{
    // This is a linear scan in reading order, so when two elements match, the outer or earlier one
    // is returned.
    for (const AccessNode &node : nodes) {
        if (node.role == role && node.name == name) {
            return node;
        }
    }
    return std::nullopt;
}

std::vector<AccessNode> unnamedControls(const std::vector<AccessNode> &nodes)
{
    std::vector<AccessNode> unnamed;
    for (const AccessNode &node : nodes) {
        // a window is named by its title; the rest must say what they are
        const bool reachable = node.depth > 0
            && (node.state.focusable || node.actions.contains(QAccessibleActionInterface::pressAction()));
        // Depth 0 is the widget given to accessTree, so it never counts. A child with no name is
        // kept only if it takes focus or can be pressed.
        if (reachable && node.name.empty()) {
            unnamed.push_back(node);
        }
    }
    return unnamed;
}

std::string describe(const std::vector<AccessNode> &nodes)
{
    std::string text;
    for (const AccessNode &node : nodes) {
        // Each level of depth indents two spaces, and the role is written as its enum number. For
        // example, a node at depth 2 starts with four spaces.
        text += std::string(static_cast<std::size_t>(node.depth) * 2, ' ') + std::to_string(node.role) + " \""
            + node.name + "\"";
        if (!node.value.empty()) {
            text += " = \"" + node.value + "\"";
        }
        text += node.state.focusable ? " focusable" : "";
        text += node.state.focused ? " focused" : "";
        text += node.state.checked ? " checked" : "";
        text += node.state.selected ? " selected" : "";
        // The actions are joined by commas inside brackets, which give "[]" when there are none,
        // and each node ends its own line.
        text += " [" + node.actions.join(QStringLiteral(",")).toStdString() + "]\n";
    }
    return text;
}

} // namespace brantle::test
