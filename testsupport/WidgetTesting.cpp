// Renders a widget into a PNG file for looking at it in review.
#include "testsupport/WidgetTesting.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace testsupport
{

bool grabToPng(QWidget &widget, const std::filesystem::path &path)
{
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    widget.ensurePolished();
    widget.adjustSize();
    return widget.grab().save(QString::fromStdString(path.string()), "PNG");
}

} // namespace testsupport
