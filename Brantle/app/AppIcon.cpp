// The application's icon: the icon theme's, else the compiled-in picture drawn at the common sizes.
#include "Brantle/app/AppIcon.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "GantrixKit/Bundle.h"

// Brantle/Resources/com.gantrix.Brantle.svg, compiled in.
extern const char *const brantleIconSvg;

namespace brantle
{

QIcon appIcon()
{
    const std::string id = gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier));
    // a theme that draws its own picture for the application wins, as it does in the desktop's menus; the compiled-in
    // picture is drawn only where no theme has one
    const QIcon themed = QIcon::fromTheme(QString::fromStdString(id));
    if (!themed.isNull() && !themed.availableSizes().isEmpty()) {
        return themed;
    }
    QIcon drawn;
    QSvgRenderer picture{QByteArray(brantleIconSvg)};
    if (picture.isValid()) {
        for (const int size : {16, 22, 24, 32, 48, 64, 88, 96, 128, 256}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            picture.render(&painter);
            painter.end();
            drawn.addPixmap(pixmap);
        }
    }
    return drawn;
}

} // namespace brantle
