// SheetSize: a sheet's window keeps a fixed size, its width given and its height its content's.
#pragma once

class QWidget;

namespace gantrix
{

/// A sheet is a window of its own here: a size it declares fixed (minimum equal to maximum) keeps the window manager
/// from offering to maximise it and lets tiling desktops float it.
namespace SheetSize
{
/// The height `sheet`'s layout needs at `width` (its size hint's height without a layout).
int heightAt(const QWidget &sheet, int width);
/// Fixes `sheet` at `width` by the height its content needs, and fixes it again whenever its content asks for
/// another height (a row that appears, a text that wraps onto more lines).
void keep(QWidget *sheet, int width);
} // namespace SheetSize

} // namespace gantrix
