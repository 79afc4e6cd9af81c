// The kit's symbol names mapped to icon-theme icons, tinting and painted stand-ins.
#include "GantrixUI/foundation/Symbol.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace gantrix::Symbol
{

namespace
{

using Row = std::pair<std::string_view, std::string_view>;

// Every symbol the kit and the application name, with the symbolic icon that stands for it on the desktop.
constexpr std::array<Row, 37> table{{
    {"arrow.triangle.branch", "media-playlist-shuffle-symbolic"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"checkmark.circle.fill", "emblem-default-symbolic"},
    {"chevron.down", "go-down-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.up", "go-up-symbolic"},
    {"cursorarrow.click.2", "input-mouse-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"ellipsis", "view-more-horizontal-symbolic"},
    {"exclamationmark.circle.fill", "emblem-important-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"folder", "folder-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"globe", "web-browser-symbolic"},
    {"hand.point.up.left.fill", "input-touchpad-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"key.command", "input-keyboard-symbolic"},
    {"key.control", "input-keyboard-symbolic"},
    {"key.fill", "dialog-password-symbolic"},
    {"key.option", "input-keyboard-symbolic"},
    {"key.shift", "input-keyboard-symbolic"},
    {"keyboard", "input-keyboard-symbolic"},
    {"link", "insert-link-symbolic"},
    {"lock.shield.fill", "changes-prevent-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"minus", "list-remove-symbolic"},
    {"pause.circle", "media-playback-pause-symbolic"},
    {"pause.circle.fill", "media-playback-pause-symbolic"},
    {"person.2.fill", "system-users-symbolic"},
    {"person.crop.circle", "avatar-default-symbolic"},
    {"person.crop.circle.badge.plus", "list-add-symbolic"},
    {"plus", "list-add-symbolic"},
    {"plus.square.on.square", "edit-copy-symbolic"},
    {"replace", "edit-find-replace-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"xmark.circle.fill", "edit-clear-symbolic"},
}};

// Filled circles whose theme icon is only the mark inside them: the circle is painted and the mark cut out of it.
constexpr std::array<std::string_view, 1> circledMarks{"pause.circle.fill"};

// True only for a symbol listed verbatim in circledMarks; `pixmap` then paints the circle itself
// and cuts the theme's mark out of it, instead of tinting the theme icon whole.
bool circledMark(std::string_view symbol)
{
    return std::find(circledMarks.begin(), circledMarks.end(), symbol) != circledMarks.end();
}

// `useIconTheme` runs first so the search paths and theme name are in place before the lookup. The
// view need not end in a terminator, so it is converted with its explicit length.
QIcon themeIcon(std::string_view name)
{
    useIconTheme();
    return QIcon::fromTheme(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// `substr` clamps to the symbol's length, so a shorter symbol just compares unequal: "plus"
// against the prefix "pause" compares "plus" with "pause" and fails.
bool starts(std::string_view symbol, std::string_view prefix)
{
    return symbol.substr(0, prefix.size()) == prefix;
}

// A stand-in drawn on a 16-unit grid: enough to tell a mark, a cross, a chevron, a plus or a minus apart.
void paintFallback(QPainter &painter, const QRectF &box, std::string_view symbol, const QColor &color)
{
    // The transform, pen, brush and composition mode all change below; save and restore give the
    // caller its painter back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Any name containing "circle.fill" gets a solid disc from 1 to 15 units. The mark is then
    // stroked in DestinationOut, which erases where the pen covers, so the mark shows as a
    // transparent cut. Only the black pen's alpha counts there.
    const bool filledCircle = symbol.find("circle.fill") != std::string_view::npos;
    if (filledCircle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    }
    QPainterPath mark;
    if (starts(symbol, "checkmark")) {
        mark.moveTo(4, 8.5);
        mark.lineTo(7, 11.5);
        mark.lineTo(12, 5);
    } else if (starts(symbol, "xmark")) {
        mark.moveTo(5, 5);
        mark.lineTo(11, 11);
        mark.moveTo(11, 5);
        mark.lineTo(5, 11);
    } else if (symbol == "chevron.up.chevron.down") {
        mark.moveTo(5, 6);
        mark.lineTo(8, 3);
        mark.lineTo(11, 6);
        mark.moveTo(5, 10);
        mark.lineTo(8, 13);
        mark.lineTo(11, 10);
    } else if (symbol == "chevron.down") {
        mark.moveTo(4, 6);
        mark.lineTo(8, 10);
        mark.lineTo(12, 6);
    } else if (symbol == "chevron.up") {
        mark.moveTo(4, 10);
        mark.lineTo(8, 6);
        mark.lineTo(12, 10);
    } else if (symbol == "chevron.right") {
        mark.moveTo(6, 4);
        mark.lineTo(10, 8);
        mark.lineTo(6, 12);
    } else if (symbol == "plus") {
        mark.moveTo(8, 3);
        mark.lineTo(8, 13);
        mark.moveTo(3, 8);
        mark.lineTo(13, 8);
    } else if (symbol == "minus") {
        mark.moveTo(3, 8);
        mark.lineTo(13, 8);
    } else if (starts(symbol, "pause")) {
        mark.moveTo(6.5, 5.5);
        mark.lineTo(6.5, 10.5);
        mark.moveTo(9.5, 5.5);
        mark.lineTo(9.5, 10.5);
    } else if (starts(symbol, "exclamationmark")) {
        // The dot is a 0.2-unit segment: its round caps make it a dot about the pen's width.
        mark.moveTo(8, 4);
        mark.lineTo(8, 9.5);
        mark.moveTo(8, 12);
        mark.lineTo(8, 12.2);
    } else if (!filledCircle) {
        // anything else: a ring, so that something of the right size and colour stands there
        mark.addEllipse(QRectF(3, 3, 10, 10));
    }
    // For a filled circle that none of the branches above knows, the path is empty and the disc
    // stays whole.
    painter.drawPath(mark);
    painter.restore();
}

} // namespace

void useIconTheme()
{
    // The lambda runs once, on the first call, through the static's initialisation; later calls
    // only read `done`.
    static const bool done = [] {
        // without a platform theme (offscreen, bare X servers) Qt searches no icon folder and names no theme
        QStringList paths = QIcon::themeSearchPaths();
        // These are the freedesktop base-directory defaults: the data home is ~/.local/share and
        // the data dirs are /usr/local/share:/usr/share. Each folder gets "/icons" appended after
        // Qt's own paths, and a path already present is not added twice.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        QStringList folders{
            dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : QString::fromLocal8Bit(dataHome)};
        folders += QString::fromLocal8Bit(dataDirs.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : dataDirs)
                       .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &folder : folders) {
            const QString icons = folder + QStringLiteral("/icons");
            if (!paths.contains(icons)) {
                paths << icons;
            }
        }
        QIcon::setThemeSearchPaths(paths);
        // A named theme is kept; only its fallback becomes Adwaita, and only when it has none or
        // is hicolor.
        if (QIcon::themeName().isEmpty()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return true;
        }
        const QString fallback = QIcon::fallbackThemeName();
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor")) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)done;
}

std::optional<std::string_view> iconName(std::string_view symbol)
{
    // Linear scan of the table; the first row whose symbol matches exactly gives the name. Several
    // symbols share one icon, such as the four key.* rows.
    const auto it = std::find_if(table.begin(), table.end(), [symbol](const Row &row) {
        return row.first == symbol;
    });
    return it == table.end() ? std::nullopt : std::optional<std::string_view>(it->second);
}

bool inTheme(std::string_view symbol)
{
    const auto name = iconName(symbol);
    // False both for a symbol the table lacks and for a name the theme cannot find; the fallback
    // painting covers either case.
    return name && !themeIcon(*name).isNull();
}

QPixmap pixmap(std::string_view symbol, int size, const QColor &color, double scale)
{
    // The side in device pixels rounds up, so the image covers the whole logical square: size 15
    // at scale 1.5 gives 22.5, so 23 pixels.
    const QSize pixels(static_cast<int>(std::ceil(size * scale)), static_cast<int>(std::ceil(size * scale)));
    QPixmap result(pixels);
    result.fill(Qt::transparent);
    const auto name = iconName(symbol);
    const QIcon icon = name ? themeIcon(*name) : QIcon();
    QPainter painter(&result);
    if (!icon.isNull() && circledMark(symbol)) {
        // the circle on the painted grid, the theme's mark cut out of its middle half
        const QRectF box(QPointF(0, 0), QSizeF(pixels));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box.adjusted(box.width() / 16, box.height() / 16, -box.width() / 16, -box.height() / 16));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        const QRect inner =
            box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4).toAlignedRect();
        // In DestinationOut the icon's alpha erases the disc, so the mark becomes a hole the size
        // of the middle half.
        painter.drawPixmap(inner, icon.pixmap(inner.size()));
    } else if (!icon.isNull()) {
        // symbolic icons are single-colour shapes: keep their coverage and paint it in our colour
        painter.drawPixmap(QRect(QPoint(0, 0), pixels), icon.pixmap(pixels));
        // SourceIn keeps the fill only where the icon left alpha. The result is `color` with alpha
        // equal to the icon's coverage times the colour's own alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), pixels), color);
    } else {
        paintFallback(painter, QRectF(QPointF(0, 0), QSizeF(pixels)), symbol, color);
    }
    painter.end();
    // The ratio is set only after painting, so the painting above works in device pixels. Painters
    // then draw the pixmap at `size` logical pixels.
    result.setDevicePixelRatio(scale);
    return result;
}

void paint(QPainter &painter, const QRectF &rect, std::string_view symbol, const QColor &color)
{
    // A square of the shorter side is centred in `rect`: a 40×20 rect at the origin gives side 20
    // and the box (10, 0, 20, 20).
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // Without a device the painter has no pixel ratio to follow, so 1 is used.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The side is rounded up to whole logical pixels and drawn from the box's top-left, so a
    // fractional side spills less than one pixel past the box.
    painter.drawPixmap(box.topLeft(), pixmap(symbol, static_cast<int>(std::ceil(side)), color, scale));
}

} // namespace gantrix::Symbol
