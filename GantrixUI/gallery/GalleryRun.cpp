// The loop every gallery shares: make each piece, grab it, check the picture and write it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <QApplication>
#include <QImage>

#include "BuildPaths.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/gallery/Gallery.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "testsupport/PainterWarnings.h"

namespace
{

// The handler that was installed earlier is kept so every message still reaches it. The warning
// count covers the whole run, not a single render.
QtMessageHandler previousHandler = nullptr;
int painterWarnings = 0;

// A painter warning is a drawing fault even when every picture looks whole: the gallery fails on one.
void countPainterWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Debug and info messages are never counted; only warning-level or worse messages that the
    // test helper recognises add to the count.
    if (type != QtDebugMsg && type != QtInfoMsg && testsupport::isPainterWarning(message.toStdString())) {
        ++painterWarnings;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// Empty: nothing drawn (one colour everywhere) or no image at all.
bool isEmpty(const QImage &image)
{
    if (image.isNull()) {
        return true;
    }
    // Every pixel is compared against the top-left one, and the scan stops at the first pixel that
    // differs.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

QColor gallery::pixelAt(const QWidget &root, const QImage &image, const QWidget &widget, QPointF point)
{
    // The widget-local point is moved into the root's coordinates and then scaled to device
    // pixels: a widget at (10, 20), point (3, 4) and ratio 2 give (26, 48). toPoint rounds to the
    // nearest pixel.
    const QPointF at = (QPointF(widget.mapTo(&root, QPoint(0, 0))) + point) * image.devicePixelRatio();
    return image.pixelColor(at.toPoint());
}

int gallery::colorDistance(const QColor &a, const QColor &b)
{
    // This is the sum of the absolute channel differences, ignoring alpha, so the result runs from
    // 0 to 765.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

std::optional<QRect>
gallery::inkBox(const QWidget &root, const QImage &image, const QWidget &widget, QRect within, double share)
{
    // An empty within means the whole widget; any other rectangle is clipped to the widget.
    const QRect part = (within.isEmpty() ? widget.rect() : within).intersected(widget.rect());
    if (part.isEmpty()) {
        return std::nullopt;
    }
    // the ground is read on the part's outline, where the drawing seldom reaches
    std::map<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const bool outline = y == part.top() || y == part.bottom() || x == part.left() || x == part.right();
            counts[pixelAt(root, image, widget, QPointF(x, y)).rgb()] += outline ? 1 : 0;
        }
    }
    // On a tie, max_element keeps the first maximum, which is the smallest QRgb key.
    const QColor ground(std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        return a.second < b.second;
    })->first);
    int farthest = 0;
    for (const auto &[rgb, count] : counts) {
        farthest = std::max(farthest, colorDistance(QColor(rgb), ground));
    }
    // A farthest distance of 0 means the part is a single colour, so there is no ink to box.
    if (farthest == 0) {
        return std::nullopt;
    }
    QRect box;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            // A pixel counts as ink once its distance reaches share of the farthest one: with
            // farthest 300 and share 0.5, pixels at 150 or more join the box. The box is kept in
            // root coordinates, not device pixels.
            if (colorDistance(pixelAt(root, image, widget, QPointF(x, y)), ground) >= share * farthest) {
                box |= QRect(widget.mapTo(&root, QPoint(x, y)), QSize(1, 1));
            }
        }
    }
    return box;
}

std::string gallery::sameBaseline(const std::string &what, std::optional<QRect> first, std::optional<QRect> second)
{
    if (!first || !second) {
        return what + ": nothing drawn";
    }
    // Bottom edges are compared: bottoms of 40 and 42 give "baselines 2 apart (at 40 and 42)". An
    // empty string means no fault.
    const int apart = second->bottom() - first->bottom();
    if (apart != 0) {
        return what + ": baselines " + std::to_string(apart) + " apart (at " + std::to_string(first->bottom()) + " and "
            + std::to_string(second->bottom()) + ")";
    }
    return "";
}

std::string
gallery::roomBeforeTrack(const QWidget &root, const QImage &image, const QWidget &label, const QWidget &toggle)
{
    const auto *glow = qobject_cast<const gantrix::GlowSwitch *>(&toggle);
    if (glow == nullptr) {
        return "no glow switch";
    }
    const int track = toggle.mapTo(&root, QPoint(0, 0)).x() + static_cast<int>(glow->trackRect().left());
    const int left = label.mapTo(&root, QPoint(0, 0)).x();
    // the track's glow reaches a few points to its left: the ground is read 10 points before it, ink looked for
    // left of that
    const int groundAt = track - 10 - left;
    int lastInk = -1;
    // Columns are scanned from left to right. A column counts as ink when any row differs by more
    // than 60 from the same row at groundAt, and lastInk ends on the rightmost such column. With
    // the track at 200 and the label starting at 50, groundAt is 140 and columns 0 to 138 are
    // read.
    for (int x = 0; x < groundAt - 1; ++x) {
        for (int y = 0; y < label.height(); ++y) {
            const QColor ground = pixelAt(root, image, label, QPointF(groundAt, y));
            if (colorDistance(pixelAt(root, image, label, QPointF(x, y)), ground) > 60) {
                lastInk = x;
                break;
            }
        }
    }
    if (lastInk < 0) {
        return "no label drawn before the track";
    }
    // The room is measured from the pixel after the last ink: with lastInk 120, the result is 200
    // − 171 = 29.
    const int room = track - (left + lastInk + 1);
    const int least = static_cast<int>(gantrix::GlowSwitch::labelGap);
    if (room < least) {
        return "the label ends " + std::to_string(room) + " points before the track, less than "
            + std::to_string(least);
    }
    return "";
}

std::string gallery::cutInsideItsRoom(const QWidget &stage, const QImage &image, const QWidget &text)
{
    // The text and each ancestor below the stage must lie fully inside the stage rectangle.
    for (const QWidget *piece = &text; piece != nullptr && piece != &stage; piece = piece->parentWidget()) {
        const QRect box(piece->mapTo(&stage, QPoint(0, 0)), piece->size());
        if (!stage.rect().contains(box)) {
            return std::string(piece->metaObject()->className())
                + " reaches past the stage: " + std::to_string(box.width()) + " wide at " + std::to_string(box.x());
        }
    }
    // This check expects the text to be cut. It returns empty only when the text is wider than its
    // room, draws ink in its left half, and draws none in its last column.
    if (text.sizeHint().width() <= text.width()) {
        return "the text fits its room: nothing is cut";
    }
    // the label's own background, just left of it, at each height
    const auto inkIn = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < text.height(); ++y) {
                // The ground for each row is read at x = −1, one pixel left of the label.
                const QColor ground = pixelAt(stage, image, text, QPointF(-1, y));
                if (colorDistance(pixelAt(stage, image, text, QPointF(x, y)), ground) > 60) {
                    return true;
                }
            }
        }
        return false;
    };
    if (!inkIn(0, text.width() / 2)) {
        return "no text drawn";
    }
    return inkIn(text.width() - 1, text.width()) ? "the text is cut at the edge of its room, through a letter" : "";
}

int gallery::run(int argc, char **argv, const std::function<std::vector<Render>()> &renders)
{
    // An overwrite flag of 0 keeps any platform the caller already set. The handler is installed
    // before QApplication, so warnings raised while it is built are counted too.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    previousHandler = qInstallMessageHandler(countPainterWarning);
    QApplication app(argc, argv);
    // the pieces answer keys as they do in the application
    gantrix::KeyPolicy::install();
    const std::filesystem::path out =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(BRANTLE_BUILD_DIR) / "gallery";
    std::filesystem::create_directories(out);

    int failures = 0;
    for (const Render &render : renders()) {
        // Each render is made once per scheme, for example "motion-check-drawing-dark.png".
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const std::string name =
                render.piece + "-" + render.state + "-" + (scheme == ColorScheme::dark ? "dark" : "light") + ".png";
            // Qt's own pieces (push buttons, scroll bars) look as they do in a window of that scheme
            gantrix::ViewEnv::matchApplicationPalette(scheme);
            std::unique_ptr<QWidget> widget = render.make(scheme);
            // Pending events are processed before the grab so they can take effect in the picture.
            QCoreApplication::processEvents();
            const QImage image = widget->grab().toImage();
            // The after hook runs after the grab, so the probe still receives the picture taken
            // before it.
            if (render.after) {
                render.after(*widget);
            }
            // The expected size is in device pixels: a 420×150 stage at ratio 2 gives 840×300.
            const QSize expected = widget->size() * widget->devicePixelRatioF();
            const std::string fault = render.probe ? render.probe(*widget, image, scheme) : std::string();
            // A probe fault skips the size check and the file write for that render.
            if (!fault.empty()) {
                std::cerr << "FAIL " << name << ": " << fault << "\n";
                ++failures;
                continue;
            }
            if (isEmpty(image) || image.size() != expected) {
                std::cerr << "FAIL " << name << ": " << (image.isNull() ? "no image" : "empty or wrong size") << " ("
                          << image.width() << "x" << image.height() << ", expected " << expected.width() << "x"
                          << expected.height() << ")\n";
                ++failures;
                continue;
            }
            if (!image.save(QString::fromStdString((out / name).string()))) {
                std::cerr << "FAIL " << name << ": cannot write " << (out / name) << "\n";
                ++failures;
                continue;
            }
            std::cout << "wrote " << (out / name).string() << "\n";
        }
    }
    // However many painter warnings were seen, they add a single failure to the total.
    if (painterWarnings > 0) {
        std::cerr << "FAIL " << painterWarnings << " painter warnings (above)\n";
        ++failures;
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
