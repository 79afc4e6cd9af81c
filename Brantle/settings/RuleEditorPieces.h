// The rule editor's drawn piece (the button bar) and its keyboard order helpers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include <QWidget>

/// The rule editor's drawn piece and the helpers that keep its keyboard order across rebuilt rows.
namespace brantle::RuleEditorPieces
{

/// The sheet's background and the hairline over its button bar.
class SheetBar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The controls of `parts` that Tab reaches, in the order they are laid out.
std::vector<QWidget *> tabStops(std::initializer_list<QWidget *> parts);
/// Where the keyboard is among a part's controls, before the part is rebuilt.
std::optional<std::size_t> focusedStop(QWidget *part);
/// A control deleted with the keyboard on it would leave the sheet with none: the one built in its place takes it.
void refocus(QWidget *rebuilt, std::optional<std::size_t> focused);

} // namespace brantle::RuleEditorPieces
