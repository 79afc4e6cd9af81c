// LoopLayerView: runs a repeating animation only while it can be seen.
#include "GantrixUI/motion/LoopLayerView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QBackingStore>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/Motion.h"
#include "Platform/StripSurface.h"

namespace gantrix
{

double Loop::value(double seconds) const
{
    if (duration <= 0) {
        return 1;
    }
    const double passes = seconds / duration;
    double within = passes - std::floor(passes);
    if (autoreverses && static_cast<long long>(std::floor(passes)) % 2 == 1) {
        within = 1 - within;
    }
    return Anim{Anim::Timed{1.0, curve}}.progress(within);
}

LoopLayerView::LoopLayerView(std::optional<Loop> loop, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_loop(std::move(loop))
    , m_reduceMotion(reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    watchWindow();
}

LoopLayerView::~LoopLayerView() = default;

void LoopLayerView::setLoop(std::optional<Loop> loop)
{
    m_loop = std::move(loop);
    m_expired = false;
    reevaluate(true);
}

void LoopLayerView::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion) {
        return;
    }
    m_reduceMotion = reduce;
    reevaluate(false);
}

void LoopLayerView::setDraw(Draw draw)
{
    m_draw = std::move(draw);
    redraw();
}

void LoopLayerView::setPaint(Paint paint)
{
    m_paint = std::move(paint);
    repaintContent();
}

void LoopLayerView::repaintContent()
{
    m_pictures.clear();
    QWidget::update();
}

void LoopLayerView::setTravel(std::optional<double> points)
{
    m_travel = points;
}

std::optional<double> LoopLayerView::value() const
{
    if (!m_running || !m_loop) {
        return std::nullopt;
    }
    if (m_stepper != nullptr) {
        return m_loop->value(static_cast<double>(m_frame) * m_frameSeconds);
    }
    if (!m_driver || m_driver->state() != QAbstractAnimation::Running) {
        return std::nullopt;
    }
    return m_loop->value(m_driver->currentTime() / 1000.0);
}

std::optional<double> LoopLayerView::frameSeconds() const
{
    if (!m_loop || !m_travel || !(*m_travel > 0) || !(m_loop->duration > 0)) {
        return std::nullopt;
    }
    return m_loop->duration / std::max(1.0, std::ceil(*m_travel * contentsScale()));
}

double LoopLayerView::contentsScale() const
{
    const QWindow *handle = window()->windowHandle();
    return handle ? handle->devicePixelRatio() : 2.0;
}

ColorScheme LoopLayerView::scheme() const
{
    return ViewEnv::of(this).colorScheme;
}

bool LoopLayerView::mayRun() const
{
    if (!m_loop || m_reduceMotion || m_expired) {
        return false;
    }
    const QWidget *top = window();
    const QWindow *handle = top->windowHandle();
    // the view itself shown too: a piece on a page put away in a window still shown moves nothing
    return isVisible() && top->isVisible() && !top->isMinimized() && handle && handle->isExposed();
}

void LoopLayerView::reevaluate(bool restart)
{
    if (restart) {
        m_running = false;
        stopDriver();
        delete m_deadline;
    }
    if (!mayRun()) {
        // the time limit keeps counting while the loop is off: it runs from the first start
        if (m_running) {
            m_running = false;
            stopDriver();
            QWidget::update();
        }
        return;
    }
    if (m_running) {
        return;
    }
    m_running = true;
    if (!Motion::drawsStill()) {
        startDriver();
    }
    if (m_stopsAfter && !m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, &LoopLayerView::expire);
        m_deadline->start(static_cast<int>(std::lround(*m_stopsAfter * 1000)));
    }
    QWidget::update();
}

void LoopLayerView::startDriver()
{
    m_stripRefused = false;
    if (const std::optional<double> frame = frameSeconds()) {
        m_frameSeconds = *frame;
        m_frame = 0;
        m_framesPerRound = std::llround(m_loop->duration / m_frameSeconds) * (m_loop->autoreverses ? 2 : 1);
        m_pictures.clear();
        m_clock.start();
        m_stepper = new QTimer(this);
        m_stepper->setSingleShot(true);
        m_stepper->setTimerType(Qt::PreciseTimer);
        connect(m_stepper, &QTimer::timeout, this, &LoopLayerView::step);
        step();
        return;
    }
    m_driver = new QVariantAnimation(this);
    m_driver->setStartValue(0.0);
    m_driver->setEndValue(1.0);
    m_driver->setDuration(
        std::max(1, static_cast<int>(std::lround(m_loop->duration * (m_loop->autoreverses ? 2 : 1) * 1000))));
    m_driver->setLoopCount(-1);
    connect(m_driver, &QVariantAnimation::valueChanged, this, [this] {
        QWidget::update();
    });
    m_driver->start();
}

void LoopLayerView::stopDriver()
{
    delete m_driver;
    m_driver = nullptr;
    delete m_stepper;
    m_stepper = nullptr;
    dropStrip();
    // a stopped loop keeps no pictures of its frames
    m_pictures.clear();
    m_backdrop = QImage();
}

void LoopLayerView::step()
{
    // the frame is read from the clock, so a late tick never slows the loop down; the timer wakes at the next one
    const double elapsed = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    const auto frame = static_cast<long long>(std::floor(elapsed / m_frameSeconds));
    if (frame != m_frame) {
        m_frame = frame;
        // between two reads of the backdrop the view paints alone, opaque over its copy of what lies under it: its
        // window then paints none of the views below it again; once a round the frame is painted with all of them
        const bool alone = !m_backdrop.isNull() && m_stepsAlone + 1 < m_framesPerRound;
        m_stepsAlone = alone ? m_stepsAlone + 1 : 0;
        // painted now rather than on a posted request: the frame costs one wake of the event loop, not two
        if (showDirectly(alone)) {
            // the window system has it: the window paints nothing
        } else if (alone) {
            m_steppingAlone = true;
            setAttribute(Qt::WA_OpaquePaintEvent, true);
            // an update, not a repaint: a repaint paints everything under the view
            QWidget::update();
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window(), &request);
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            m_steppingAlone = false;
        } else {
            QWidget::repaint();
        }
    }
    const double next = static_cast<double>(m_frame + 1) * m_frameSeconds - elapsed;
    m_stepper->start(std::max(1, static_cast<int>(std::ceil(next * 1000))));
}

bool LoopLayerView::showDirectly(bool alone)
{
    if (m_stripRefused || m_stepper == nullptr) {
        return false;
    }
    const QImage *picture = framePicture();
    if (picture == nullptr || !standsBare()) {
        dropStrip();
        return false;
    }
    if (!m_strip) {
        m_strip = platform::StripSurface::over(window()->windowHandle());
        if (!m_strip) {
            m_stripRefused = true;
            return false;
        }
    }
    const QPoint at = mapTo(window(), QPoint(0, 0));
    if (m_strip->replaces()) {
        // written over the window's own pixels, the frame carries what lies under it; once a round the window
        // paints it with the rest, and so reads that again
        if (!alone) {
            return false;
        }
        QImage shown = m_backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(m_backdrop.devicePixelRatio());
        {
            QPainter painter(&shown);
            painter.drawImage(QPointF(0, 0), *picture);
        }
        if (!m_strip->show(shown, at)) {
            m_stripRefused = true;
            dropStrip();
            return false;
        }
        ++m_shownDirectly;
        return true;
    }
    if (m_stripLaid && at != m_stripAt) {
        // a surface's new place comes with its window's next frame, which the view no longer sets off: the window
        // paints the frames until a strip is laid at the new place
        dropStrip();
        return false;
    }
    if (!m_strip->show(*picture, at)) {
        m_stripRefused = true;
        dropStrip();
        return false;
    }
    ++m_shownDirectly;
    if (!m_stripLaid) {
        m_stripLaid = true;
        m_stripAt = at;
        // the window's frame without the view's picture places the strip's first one: both show at once
        QWidget::repaint();
    }
    return true;
}

bool LoopLayerView::standsBare() const
{
    const QWidget *top = window();
    const QRect area(mapTo(top, QPoint(0, 0)), size());
    for (const QWidget *child = this; child != top; child = child->parentWidget()) {
        // an effect (a piece in motion) draws it elsewhere first
        if (child->graphicsEffect() != nullptr) {
            return false;
        }
        const QObjectList &siblings = child->parentWidget()->children();
        for (auto above = siblings.begin() + siblings.indexOf(child) + 1; above != siblings.end(); ++above) {
            const auto *widget = qobject_cast<const QWidget *>(*above);
            if (widget != nullptr && !widget->isWindow() && widget->isVisible()
                && QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()).intersects(area)) {
                return false;
            }
        }
    }
    return top->graphicsEffect() == nullptr;
}

void LoopLayerView::dropStrip(bool repaintFirst)
{
    if (m_stripLaid) {
        m_stripLaid = false;
        // not read while the strip lay over it
        m_backdrop = QImage();
        // the window paints the frame the strip shows before the strip goes, so the view never shows blank
        if (repaintFirst && isVisible()) {
            QWidget::repaint();
        }
    }
    m_strip.reset();
}

void LoopLayerView::expire()
{
    m_expired = true;
    if (m_deadline) {
        m_deadline->deleteLater();
        m_deadline = nullptr;
    }
    reevaluate(false);
}

void LoopLayerView::redraw()
{
    ++m_redraws;
    // a strip would show the old look until the next frame
    dropStrip();
    m_pictures.clear();
    m_backdrop = QImage();
    if (m_draw) {
        m_draw(*this);
    }
    QWidget::update();
}

void LoopLayerView::watchWindow()
{
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
    }
    if (m_watchedHandle) {
        m_watchedHandle->removeEventFilter(this);
    }
    m_watchedWindow = window();
    m_watchedWindow->installEventFilter(this);
    m_watchedHandle = m_watchedWindow->windowHandle();
    disconnect(m_handleHides);
    if (m_watchedHandle) {
        m_watchedHandle->installEventFilter(this);
        // told before the window lets its native surface go, where its hide event comes after: a strip lives
        // inside that surface
        m_handleHides = connect(m_watchedHandle, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) {
                dropStrip(false);
            }
        });
    }
}

void LoopLayerView::scheduleReevaluation()
{
    // window changes only schedule the check: it runs once the window has settled, if the view still exists
    QMetaObject::invokeMethod(
        this,
        [this] {
            reevaluate(false);
        },
        Qt::QueuedConnection);
}

bool LoopLayerView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
        // before the window's surface goes: a strip lives inside it, and the window paints nothing more now
        dropStrip(false);
        scheduleReevaluation();
        break;
    case QEvent::Expose:
        // the window puts back what it painted last, without painting: written straight into the window, the
        // frames shown since are not in that picture, so the view is painted with it
        if (watched == m_watchedHandle && m_strip && m_strip->replaces()) {
            QWidget::update();
        }
        scheduleReevaluation();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        if (watched == m_watchedWindow && event->type() == QEvent::Show && !m_watchedHandle) {
            watchWindow();
        }
        scheduleReevaluation();
        break;
    case QEvent::WinIdChange:
        dropStrip();
        watchWindow();
        scheduleReevaluation();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool LoopLayerView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        reevaluate(false);
        redraw();
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (event->type() == QEvent::Hide) {
            dropStrip(false);
        }
        // the view or a parent of it shown or hidden inside its window
        scheduleReevaluation();
    } else if (event->type() == ViewEnv::changeType() || event->type() == QEvent::ScreenChangeInternal) {
        redraw();
    }
    return QWidget::event(event);
}

const QImage *LoopLayerView::framePicture()
{
    // a fractional scale would place the picture between device pixels: such a view paints every frame
    const double scale = devicePixelRatioF();
    const QSize pixels = size() * static_cast<int>(scale);
    if (m_stepper == nullptr || m_framesPerRound <= 0 || scale != std::floor(scale) || pixels.isEmpty()) {
        return nullptr;
    }
    // a small strip's frames are kept; a large view's would cost more memory than its paints cost time
    constexpr long long pictureBytes = 1 << 20;
    if (static_cast<long long>(pixels.width()) * pixels.height() * 4 * m_framesPerRound > pictureBytes) {
        return nullptr;
    }
    if (static_cast<long long>(m_pictures.size()) != m_framesPerRound) {
        m_pictures.assign(static_cast<std::size_t>(m_framesPerRound), QImage());
    }
    QImage &picture = m_pictures[static_cast<std::size_t>(m_frame % m_framesPerRound)];
    if (picture.isNull()) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, *this, value());
    }
    return &picture;
}

bool LoopLayerView::paintsOwnStore(const QPainter &painter)
{
    // the device painted in the end, not the widget the painter was opened on
    const QPaintDevice *device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
    QBackingStore *store = backingStore();
    return device != nullptr && store != nullptr && device == store->paintDevice();
}

void LoopLayerView::keepBackdrop(const QPainter &painter, const QRegion &painted)
{
    // only the window's own picture holds what lies under the view (a grab or a render paints elsewhere), and only
    // where the window painted just now, before the view: elsewhere it holds the view's last frame
    if (!paintsOwnStore(painter)) {
        return;
    }
    QPaintDevice *device = painter.paintEngine()->paintDevice();
    if (device->devType() != QInternal::Image) {
        m_backdrop = QImage();
        return;
    }
    const auto &picture = *static_cast<const QImage *>(device);
    const QTransform toPixels = painter.deviceTransform();
    const QRect pixels = toPixels.mapRect(QRectF(rect())).toAlignedRect();
    const double scale = devicePixelRatioF();
    if (toPixels.type() > QTransform::TxScale || pixels.size() != size() * static_cast<int>(scale)
        || !picture.rect().contains(pixels) || picture.depth() % 8 != 0) {
        m_backdrop = QImage();
        return;
    }
    if (m_backdrop.size() != pixels.size() || m_backdrop.format() != picture.format()) {
        if (!painted.contains(rect())) {
            m_backdrop = QImage();
            return;
        }
        m_backdrop = QImage(pixels.size(), picture.format());
    }
    // the pixels as they are (a painter would scale them by the picture's pixel ratio)
    const int bytes = picture.depth() / 8;
    for (const QRect &part : painted.intersected(rect())) {
        const QRect from = toPixels.mapRect(QRectF(part)).toAlignedRect().intersected(pixels);
        for (int y = from.top(); y <= from.bottom(); ++y) {
            std::memcpy(m_backdrop.scanLine(y - pixels.top()) + (from.left() - pixels.left()) * bytes,
                picture.constScanLine(y) + from.left() * bytes,
                static_cast<std::size_t>(from.width() * bytes));
        }
    }
    m_backdrop.setDevicePixelRatio(scale);
    m_stepsAlone = 0;
}

void LoopLayerView::paintEvent(QPaintEvent *event)
{
    if (!m_paint) {
        return;
    }
    QPainter painter(this);
    if (m_stripLaid && paintsOwnStore(painter)) {
        // the strip lies over the view: the window shows what lies under it
        return;
    }
    const QImage *picture = framePicture();
    if (m_steppingAlone) {
        // nothing was painted under the view: its copy of the backdrop stands in
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_backdrop);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (picture != nullptr) {
        keepBackdrop(painter, event->region());
    } else {
        m_backdrop = QImage();
    }
    if (picture != nullptr) {
        painter.drawImage(QPointF(0, 0), *picture);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, *this, value());
}

void LoopLayerView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // another place in the window lies over another backdrop
    m_backdrop = QImage();
}

void LoopLayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    redraw();
}

} // namespace gantrix
