// FileDrop's filtering of dropped files and the drop zone's refusal text and hover border.
#include "GantrixUI/controls/FileDrop.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixUI/controls/EmptyState.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix
{

FileDrop::FileDrop(Accepts accepts, Take take, QObject *parent)
    : QObject(parent)
    , m_accepts(std::move(accepts))
    , m_take(std::move(take))
{
}

void FileDrop::setTargeted(bool targeted)
{
    // Only a real change is stored and signalled, so repeated drag events do not trigger repaints.
    if (m_targeted == targeted) {
        return;
    }
    m_targeted = targeted;
    Q_EMIT targetedChanged(targeted);
}

std::vector<QUrl> FileDrop::fileUrls(const QMimeData &data)
{
    std::vector<QUrl> files;
    // Keeps only valid local file URLs, in the order the drop gave them; a drag with a web link
    // and one file yields just the file.
    for (const QUrl &url : data.urls()) {
        if (url.isValid() && url.isLocalFile()) {
            files.push_back(url);
        }
    }
    return files;
}

void FileDrop::receive(const QMimeData &data)
{
    deliver(fileUrls(data));
}

void FileDrop::deliver(const std::vector<QUrl> &urls)
{
    std::vector<QUrl> kept;
    for (const QUrl &url : urls) {
        // Without an accepts function nothing is kept, so every non-empty drop counts as refused.
        if (m_accepts && m_accepts(url)) {
            kept.push_back(url);
        }
    }
    // Example: three files all rejected gives refused true; one accepted gives false; an empty
    // list also gives false, clearing an earlier refusal.
    const bool refused = !urls.empty() && kept.empty();
    if (refused != m_refused) {
        m_refused = refused;
        Q_EMIT refusedChanged(refused);
    }
    // The receiver is called only with at least one accepted file, and only when one was given.
    if (!kept.empty() && m_take) {
        m_take(kept);
    }
}

FileDropSurface::FileDropSurface(FileDrop *drop,
    std::string symbol,
    std::string title,
    std::string line,
    std::string refusal,
    Action action,
    QWidget *parent)
    : QWidget(parent)
    , m_drop(drop)
    , m_line(std::move(line))
    , m_refusal(std::move(refusal))
{
    setAcceptDrops(true);
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The optional title and function pair becomes the empty state's button; without it no button
    // is made.
    std::optional<EmptyState::Action> button;
    if (action) {
        button = EmptyState::Action{QString::fromStdString(action->first), std::move(action->second)};
    }
    m_state = new EmptyState(std::move(symbol),
        QString::fromStdString(title),
        QString::fromStdString(m_line),
        std::move(button),
        true,
        this);
    layout->addWidget(m_state);
    setAccessibleName(QString::fromStdString(title));
    // A refusal change swaps the shown sentence; a hover change only repaints the border.
    connect(drop, &FileDrop::refusedChanged, this, &FileDropSurface::follow);
    connect(drop, &FileDrop::targetedChanged, this, qOverload<>(&QWidget::update));
    // Called once here so the sentence matches a drop model that is already refused.
    follow();
}

QString FileDropSurface::shownLine() const
{
    return m_state->lineLabel()->text();
}

void FileDropSurface::follow()
{
    const std::string &shown = m_drop->refused() ? m_refusal : m_line;
    m_state->setLine(QString::fromStdString(shown));
    // The accessible description mirrors the visible sentence, so a refusal is read out too.
    setAccessibleDescription(QString::fromStdString(shown));
}

void FileDropSurface::dragEnterEvent(QDragEnterEvent *event)
{
    // only a drag that brings files lights the zone up: a web link or plain text is no file
    if (!FileDrop::fileUrls(*event->mimeData()).empty()) {
        // A drag that is not accepted gets no later leave or drop events here, so the zone is only
        // lit when it can be unlit again.
        m_drop->setTargeted(true);
        event->acceptProposedAction();
    }
}

void FileDropSurface::dragLeaveEvent(QDragLeaveEvent *)
{
    m_drop->setTargeted(false);
}

void FileDropSurface::dropEvent(QDropEvent *event)
{
    // The hover highlight is cleared before delivery, whether the files are kept or refused.
    m_drop->setTargeted(false);
    // taken at once; the files are read and filtered after
    event->acceptProposedAction();
    m_drop->receive(*event->mimeData());
}

void FileDropSurface::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_drop->targeted();
    const double width = targeted ? 2 : 1.5;
    const QRectF bounds = rect();
    if (targeted) {
        QColor fill = env.accent.top.resolve(env.colorScheme);
        // The hover fill is the accent at 8% of its own opacity.
        fill.setAlphaF(fill.alphaF() * 0.08);
        painter.fillPath(Look::continuousRoundedRect(bounds, Radius::r24), fill);
    }
    QColor stroke = targeted ? env.accent.top.resolve(env.colorScheme) : Ink::tertiary().resolve(env.colorScheme);
    if (!targeted) {
        stroke.setAlphaF(stroke.alphaF() * 0.5);
    }
    // Qt measures dash lengths in pen widths, so at width 2 the pattern is 3 on and 2.5 off.
    QPen pen(stroke, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({6 / width, 5 / width}); // six on, five off, in points
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(Look::innerBorder(bounds, Radius::r24, width));
}

} // namespace gantrix
