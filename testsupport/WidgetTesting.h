// Widget test helpers: signal spies, the desktop's close of a window, and rendering a widget into a PNG for review.
#pragma once

#include <filesystem>

// signal spies for widget tests: QSignalSpy records every emission with its arguments
#include <QSignalSpy>

class QWidget;

namespace testsupport
{

/// Renders `widget` as it would appear (laid out at its current size) into a PNG at `path`, creating the folders;
/// false when it could not be written. For looking at a view in review, never for comparing pixels in a test.
bool grabToPng(QWidget &widget, const std::filesystem::path &path);

/// Asks `window` to close as the desktop does (its close key or button): a close event from the window system, which
/// the toolkit's own close never sends. True when the window accepted it.
bool closeAsTheDesktop(QWidget &window);

} // namespace testsupport
