// The kit's named symbols, drawn tinted from the desktop's icon theme or as painted stand-ins.
#pragma once

#include <optional>
#include <string_view>

#include <QColor>
#include <QPixmap>

class QPainter;
class QRectF;

namespace gantrix
{

/// The kit's symbols by their names ("checkmark", "xmark.circle.fill"), drawn from the desktop's icon theme as
/// symbolic icons tinted in one colour, with a small painted stand-in where the theme has no such icon.
namespace Symbol
{

/// Makes Qt search the desktop's icon folders, with Adwaita as the theme where none is named (offscreen, bare X
/// servers) or as the fallback of hicolor; done once, before the first theme icon of the kit or of an application.
void useIconTheme();

/// The freedesktop icon name of a symbol; none for a symbol the table does not know.
std::optional<std::string_view> iconName(std::string_view symbol);

/// True when the icon theme (or its Adwaita fallback) has the symbol's icon.
bool inTheme(std::string_view symbol);

/// The symbol `size` logical pixels square in `color`, at the device pixel ratio `scale`.
QPixmap pixmap(std::string_view symbol, int size, const QColor &color, double scale = 1);

/// Draws the symbol centred in `rect` (a square of its shorter side) in `color`.
void paint(QPainter &painter, const QRectF &rect, std::string_view symbol, const QColor &color);

} // namespace Symbol
} // namespace gantrix
