// BrantleWidgetView: the widget's window showing the face, reloading the state file and opening links.
#include "BrantleWidget/BrantleWidgetView.h"

#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "BrantleCore/OwnURL.h"
#include "BrantleCore/WidgetFile.h"
#include "BrantleShare/HandOff.h"
#include "BrantleWidget/WidgetAccess.h"
#include "BrantleWidget/WidgetFace.h"
#include "Platform/KeyPresses.h"
#include "Platform/TaskbarHint.h"

namespace brantle
{

namespace
{

constexpr int padding = 16;
constexpr qreal cornerRadius = 22;
constexpr int dragDistance = 4;

} // namespace

BrantleWidgetView::BrantleWidgetView(BrantleWidget::Family family, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
    , m_face(new WidgetFace(this))
{
    WidgetAccess::install();
    // a held key presses the link once, by the rule the application's windows keep
    platform::KeyPresses::install();
    setAttribute(Qt::WA_TranslucentBackground);
    m_face->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_face->setShowsButtons(family != BrantleWidget::Family::small);
    // the keyboard presses the button (or, without one, opens Settings as a click does)
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeFor(family));
    layOut();
}

QSize BrantleWidgetView::sizeFor(BrantleWidget::Family family)
{
    return family == BrantleWidget::Family::small ? QSize(170, 170) : QSize(364, 170);
}

void BrantleWidgetView::showEntry(const BrantleWidget::Entry &entry)
{
    m_face->setScheme(OwnURL::scheme());
    m_face->setState(entry.state);
}

QRect BrantleWidgetView::linkRect() const
{
    const QRect link = m_face->linkRect();
    return link.isEmpty() ? link : link.translated(m_face->pos());
}

void BrantleWidgetView::clickAt(QPoint position)
{
    if (linkRect().contains(position)) {
        if (const auto url = WidgetFace::actionURL(OwnURL::scheme(), m_face->state())) {
            Q_EMIT openRequested(QString::fromStdString(*url));
        }
        return;
    }
    if (const auto url = BrantleWidget::settingsURL(OwnURL::scheme())) {
        Q_EMIT openRequested(QString::fromStdString(*url));
    }
}

void BrantleWidgetView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Return or Space with no modifier (the keypad's aside) press the link, once for a held key
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (platform::KeyPresses::isPress(*event)) {
            clickAt(linkRect().isEmpty() ? QPoint(1, 1) : linkRect().center());
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrantleWidgetView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_face->update();
    WidgetAccess::focused(m_face);
}

void BrantleWidgetView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_face->update();
}

void BrantleWidgetView::watch(const std::filesystem::path &folder)
{
    m_folder = folder;
    if (m_watcher == nullptr) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &BrantleWidgetView::reload);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &BrantleWidgetView::reload);
    }
    rearm();
}

void BrantleWidgetView::rearm()
{
    const QStringList old = m_watcher->files() + m_watcher->directories();
    if (!old.isEmpty()) {
        m_watcher->removePaths(old);
    }
    std::error_code ec;
    // until the application first writes, its folder may not exist: watch the nearest folder that does
    std::filesystem::path watched = m_folder;
    while (!std::filesystem::is_directory(watched, ec) && watched.has_relative_path()) {
        watched = watched.parent_path();
    }
    m_watcher->addPath(QString::fromStdString(watched.string()));
    const std::filesystem::path file = m_folder / WidgetFile::name(OwnURL::scheme());
    if (std::filesystem::exists(file, ec)) {
        m_watcher->addPath(QString::fromStdString(file.string()));
    }
}

void BrantleWidgetView::reload()
{
    rearm();
    showEntry(BrantleWidget::Provider::timeline().entries.front());
    Q_EMIT reloaded();
}

void BrantleWidgetView::resizeEvent(QResizeEvent *)
{
    layOut();
}

void BrantleWidgetView::layOut()
{
    m_face->setGeometry(rect().adjusted(padding, padding, -padding, -padding));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // without a compositor the corners would be drawn black: the mask keeps them out
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

bool BrantleWidgetView::event(QEvent *event)
{
    // sent before each mapping: the window manager reads the states as it maps the window
    if (event->type() == QEvent::Show) {
        platform::TaskbarHint::skip(windowHandle());
    }
    return QWidget::event(event);
}

void BrantleWidgetView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_face->isDark();
    QColor fill = m_face->windowColor();
    fill = dark ? fill.lighter(125) : fill.darker(104);
    QColor border = m_face->textColor();
    border.setAlphaF(0.12F);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void BrantleWidgetView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = event->position().toPoint();
    }
}

void BrantleWidgetView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - *m_pressed).manhattanLength() < dragDistance) {
        return;
    }
    // a drag moves the frameless window instead of clicking
    m_pressed.reset();
    if (QWindow *window = windowHandle()) {
        window->startSystemMove();
    }
}

void BrantleWidgetView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed.reset();
    clickAt(event->position().toPoint());
}

} // namespace brantle
