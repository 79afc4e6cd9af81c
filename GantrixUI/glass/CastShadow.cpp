// CastShadow: shadows and glows that a widget's shapes cast past the widget's own edges.
#include "GantrixUI/glass/CastShadow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix::CastShadow
{

namespace
{

const QString casterName = QStringLiteral("gantrixShadowCaster");
const QString hostName = QStringLiteral("gantrixShadowHost");

class Host;

/// What one widget casts, and the ancestor that draws it.
class Caster final : public QObject
{
public:
    Caster(QWidget *face, QMarginsF reach, Shapes shapes)
        : QObject(face)
        , m_face(face)
        , m_reach(reach)
        , m_shapes(std::move(shapes))
    {
        setObjectName(casterName);
        resolve();
    }
    ~Caster() override;

    QWidget *face() const { return m_face; }
    std::vector<Shape> shapes() const { return m_shapes ? m_shapes() : std::vector<Shape>(); }
    QWidget *host() const;

    /// Finds the ancestor to draw on again, and repaints where the shadows were and are. The widgets watched are
    /// the chain from the face up to that ancestor: looked at again when it or a parent (`reparented`) changed.
    void resolve(bool reparented = true);
    /// Repaints where the shadows were and are.
    void invalidate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Where the shadows fall, in `in`'s coordinates.
    QRect area(const QWidget *in) const;
    QWidget *findHost() const;
    void watch(bool on);

    QWidget *m_face;
    QMarginsF m_reach;
    Shapes m_shapes;
    QPointer<Host> m_host;
    std::vector<QPointer<QWidget>> m_watched;
    QPointer<QWidget> m_drawnOn;
    QRect m_drawn;
};

/// The ancestor's side: draws the shadows of its casters after its own painting, before its children.
class Host final : public QObject
{
public:
    explicit Host(QWidget *widget)
        : QObject(widget)
        , m_widget(widget)
    {
        setObjectName(hostName);
        widget->installEventFilter(this);
    }

    static Host *of(QWidget *widget)
    {
        if (auto *found = widget->findChild<QObject *>(hostName, Qt::FindDirectChildrenOnly)) {
            return static_cast<Host *>(found);
        }
        return new Host(widget);
    }

    QWidget *widget() const { return m_widget; }
    void add(Caster *caster) { m_casters.emplace_back(caster); }
    void remove(const Caster *caster)
    {
        std::erase_if(m_casters, [caster](const QPointer<Caster> &held) {
            return held == nullptr || held == caster;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint || m_painting) {
            return QObject::eventFilter(watched, event);
        }
        // the widget's own drawing first (QObject::event is public: the widget's handler runs as it would)
        m_painting = true;
        static_cast<QObject *>(m_widget)->event(event);
        m_painting = false;
        paint(static_cast<QPaintEvent *>(event)->region());
        return true;
    }

private:
    void paint(const QRegion &region) const
    {
        QPainter painter(m_widget);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QPointer<Caster> &caster : m_casters) {
            if (caster == nullptr || !caster->face()->isVisibleTo(m_widget)) {
                continue;
            }
            const QPoint at = caster->face()->mapTo(m_widget, QPoint(0, 0));
            // the face draws the part over itself
            const QRegion around = region.subtracted(QRegion(QRect(at, caster->face()->size())));
            if (around.isEmpty()) {
                continue;
            }
            painter.save();
            painter.setClipRegion(around);
            painter.translate(at);
            for (const Shape &shape : caster->shapes()) {
                Look::paintShadow(painter, shape.rect, shape.radius, shape.shadow);
            }
            painter.restore();
        }
    }

    QWidget *m_widget;
    std::vector<QPointer<Caster>> m_casters;
    bool m_painting = false;
};

Caster::~Caster()
{
    if (m_host) {
        m_host->remove(this);
    }
    if (m_drawnOn) {
        m_drawnOn->update(m_drawn);
    }
}

QWidget *Caster::host() const
{
    return m_host ? m_host->widget() : nullptr;
}

QRect Caster::area(const QWidget *in) const
{
    const QPoint at = m_face->mapTo(in, QPoint(0, 0));
    return QRectF(m_face->rect()).marginsAdded(m_reach).translated(at).toAlignedRect();
}

bool isScrolledContent(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    const auto *scroll =
        viewport != nullptr ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return scroll != nullptr && scroll->viewport() == viewport;
}

QWidget *Caster::findHost() const
{
    for (QWidget *up = m_face->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (up->rect().contains(area(up)) || up->isWindow() || isScrolledContent(up)) {
            return up;
        }
    }
    return nullptr;
}

void Caster::watch(bool on)
{
    for (const QPointer<QWidget> &widget : m_watched) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    m_watched.clear();
    if (!on) {
        return;
    }
    // the face and every ancestor up to the one drawing: each of them moving moves the shadows
    QWidget *top = host();
    for (QWidget *widget = m_face; widget != nullptr; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.emplace_back(widget);
        if (widget == top) {
            break;
        }
    }
}

void Caster::resolve(bool reparented)
{
    QWidget *found = findHost();
    const bool moved = found != host();
    if (moved) {
        if (m_host) {
            m_host->remove(this);
        }
        m_host = found != nullptr ? Host::of(found) : nullptr;
        if (m_host) {
            m_host->add(this);
        }
    }
    // moves and resizes come every frame of an animation: the chain stays the same unless the host or a parent did
    if (moved || reparented) {
        watch(true);
    }
    invalidate();
}

void Caster::invalidate()
{
    if (m_drawnOn) {
        m_drawnOn->update(m_drawn);
    }
    m_drawnOn = host();
    if (m_drawnOn) {
        m_drawn = area(m_drawnOn).intersected(m_drawnOn->rect());
        m_drawnOn->update(m_drawn);
    }
}

bool Caster::eventFilter(QObject *watched, QEvent *event)
{
    // the drawing ancestor moving takes the shadows along
    if (event->type() == QEvent::Move && watched == host()) {
        return QObject::eventFilter(watched, event);
    }
    // the shadows' colours follow the face's colour scheme, and its shapes may follow its state
    const bool stateChanged = event->type() == ViewEnv::changeType() || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    if (stateChanged && watched == m_face) {
        invalidate();
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        resolve(false);
        break;
    case QEvent::ParentChange:
        resolve();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

Caster *casterOf(const QWidget *face)
{
    return face != nullptr ? static_cast<Caster *>(face->findChild<QObject *>(casterName, Qt::FindDirectChildrenOnly))
                           : nullptr;
}

} // namespace

void cast(QWidget *face, QMarginsF reach, Shapes shapes)
{
    delete casterOf(face);
    new Caster(face, reach, std::move(shapes));
}

void changed(QWidget *face)
{
    if (Caster *caster = casterOf(face)) {
        caster->invalidate();
    }
}

QMarginsF reach(const ShadowSpec &shadow)
{
    const double blur = Look::shadowMargin(shadow);
    return {blur, std::max(0.0, blur - shadow.y), blur, blur + std::max(0.0, shadow.y)};
}

QWidget *drawnBy(const QWidget *face)
{
    const Caster *caster = casterOf(face);
    return caster != nullptr ? caster->host() : nullptr;
}

} // namespace gantrix::CastShadow
