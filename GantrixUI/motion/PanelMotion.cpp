// PanelMotion: fades and spring-grows a floating panel in and out, and PanelLayer's state.
#include "GantrixUI/motion/PanelMotion.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionState.h"

namespace gantrix
{

namespace
{

constexpr double reducedFade = 0.1;
constexpr int orderOutSlackMs = 20;

const QString layerName = QStringLiteral("gantrix.panel.layer");

// Stacking and window opacity mean nothing to the offscreen platform (tests, the gallery), which warns about them.
bool windowsStack()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// A Wayland client has no say over its window's opacity either: only an X11 window's reaches the screen.
bool windowOpacityShows()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

PanelLayer::PanelLayer(QWidget *panel)
    : QObject(panel)
    , m_panel(panel)
{
    setObjectName(layerName);
}

PanelLayer *PanelLayer::of(QWidget *panel, bool create)
{
    if (!panel) {
        return nullptr;
    }
    if (auto *found = panel->findChild<PanelLayer *>(layerName, Qt::FindDirectChildrenOnly)) {
        return found;
    }
    return create ? new PanelLayer(panel) : nullptr;
}

MotionAnimation *PanelLayer::animation(const std::string &key) const
{
    const auto it = m_animations.find(key);
    return it == m_animations.end() ? nullptr : it->second.animation.data();
}

double PanelLayer::presentationOpacity() const
{
    for (const char *key : {fadeOutKey, fadeInKey}) {
        const auto it = m_animations.find(key);
        if (it != m_animations.end() && it->second.animation) {
            return it->second.animation->at(it->second.from, it->second.to);
        }
    }
    return m_modelOpacity;
}

QTransform PanelLayer::transform() const
{
    const auto it = m_animations.find(growKey);
    if (it == m_animations.end() || !it->second.animation) {
        return {};
    }
    const double scale = it->second.animation->at(it->second.from, it->second.to);
    const QPointF pivot(m_anchor.x() * m_panel->width(), m_anchor.y() * m_panel->height());
    // a scale about the anchor, which keeps its place while the content grows
    return QTransform::fromTranslate(pivot.x(), pivot.y()).scale(scale, scale).translate(-pivot.x(), -pivot.y());
}

void PanelLayer::add(const std::string &key, MotionAnimation *animation, double from, double to, bool holdsEnd)
{
    remove(key);
    animation->setParent(this);
    m_animations[key] = Running{animation, from, to, holdsEnd};
    connect(animation, &QVariantAnimation::valueChanged, this, &PanelLayer::apply);
    connect(animation, &QAbstractAnimation::finished, this, [this, key, animation] {
        const auto it = m_animations.find(key);
        // a finished animation leaves the layer unless it holds its end (the fade-out until the panel is hidden)
        if (it != m_animations.end() && it->second.animation == animation && !it->second.holdsEnd) {
            remove(key);
        }
        apply();
    });
    animation->run();
    apply();
}

void PanelLayer::remove(const std::string &key)
{
    const auto it = m_animations.find(key);
    if (it == m_animations.end()) {
        return;
    }
    if (it->second.animation) {
        it->second.animation->disconnect(this);
        it->second.animation->stop();
        it->second.animation->deleteLater();
    }
    m_animations.erase(it);
    apply();
}

bool PanelLayer::paintsOpacity() const
{
    return m_panel->testAttribute(Qt::WA_TranslucentBackground);
}

void PanelLayer::apply()
{
    // one fade: painted where the surface is translucent, else the window's (an X11 desktop without a compositor)
    const bool translucent = paintsOpacity();
    const double opacity = translucent ? 1.0 : m_alpha * presentationOpacity();
    if (windowOpacityShows() && m_panel->windowOpacity() != opacity) {
        m_panel->setWindowOpacity(opacity);
    }
    // the panel's whole drawing, children included, is drawn so: the children alone would otherwise stand full size
    // and opaque over a shrunken, faded glass
    MotionState &state = MotionState::of(m_panel);
    state.fade = translucent ? m_alpha * presentationOpacity() : 1.0;
    state.layer = transform();
    // an opaque window keeps its last frame where the shrunken drawing leaves room: its background goes there
    state.background =
        translucent || m_animations.empty() ? QBrush() : m_panel->palette().brush(m_panel->backgroundRole());
    state.changed();
}

PanelMotion::PanelMotion(QObject *parent)
    : QObject(parent)
{
}

PanelMotion::~PanelMotion() = default;

void PanelMotion::show(QWidget *panel, bool makeKey, bool reduced, double scale, QPointF anchor)
{
    ++m_generation;
    PanelLayer *layer = PanelLayer::of(panel, true);
    if (!layer) {
        return;
    }
    const bool wasVisible = panel->isVisible();
    const bool animateIn = !wasVisible || layer->has(PanelLayer::fadeOutKey) || layer->modelOpacity() < 1;
    const double current = layer->presentationOpacity();

    layer->remove(PanelLayer::fadeOutKey);
    layer->m_alpha = 1;
    // the animations start before the window maps, so that its first frame is already their first
    if (animateIn) {
        layer->m_modelOpacity = 1;
        const double from = (wasVisible && current < 1) ? current : 0.0;
        const Anim fade = reduced ? Anim{Anim::Timed{reducedFade, MotionSpec::Curve::easeOut()}}
                                  : Motion::animation(MotionSpec::quick);
        layer->add(PanelLayer::fadeInKey, new MotionAnimation(fade), from, 1, false);
        if (!reduced) {
            layer->m_anchor = anchor;
            layer->add(PanelLayer::growKey, new MotionAnimation(Motion::animation(MotionSpec::pop)), scale, 1, false);
        }
    }
    panel->setAttribute(Qt::WA_ShowWithoutActivating, !makeKey);
    panel->show();
    if (windowsStack()) {
        panel->raise();
        if (makeKey) {
            panel->activateWindow();
        }
    }
    layer->apply();
}

void PanelMotion::hide(QWidget *panel, bool immediately)
{
    const std::int64_t generation = ++m_generation;
    if (!panel) {
        return;
    }
    PanelLayer *layer = PanelLayer::of(panel, false);
    if (layer) {
        layer->remove(PanelLayer::growKey);
    }
    if (immediately || !panel->isVisible() || !layer) {
        panel->hide();
        return;
    }
    const double from = layer->presentationOpacity();
    layer->remove(PanelLayer::fadeInKey);
    layer->add(PanelLayer::fadeOutKey, new MotionAnimation(Motion::animation(MotionSpec::exit)), from, 0, true);

    const int delay = static_cast<int>(MotionSpec::exit.duration * 1000) + orderOutSlackMs;
    QTimer::singleShot(delay,
        panel,
        [self = QPointer<PanelMotion>(this), target = QPointer<QWidget>(panel), generation] {
            if (!self || !target || self->m_generation != generation) {
                return;
            }
            target->hide();
            if (PanelLayer *hidden = PanelLayer::of(target, false)) {
                hidden->remove(PanelLayer::fadeOutKey);
            }
        });
}

} // namespace gantrix
