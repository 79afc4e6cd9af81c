// PanelMotion: fades and spring-grows a floating panel in and out, and PanelLayer's state.
#include "GantrixUI/motion/PanelMotion.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "GantrixUI/motion/Motion.h"
#include "Platform/WindowSystem.h"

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

// Wayland clients cannot set their window's opacity: a fade there would only keep the panel up, unchanged, for its
// duration, so panels appear and go at once (a grow, painted by the panel, still runs).
bool opacityIgnored()
{
    return platform::WindowSystem::wayland();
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

void PanelLayer::apply()
{
    const double opacity = m_alpha * presentationOpacity();
    if (windowsStack() && !opacityIgnored() && m_panel->windowOpacity() != opacity) {
        m_panel->setWindowOpacity(opacity);
    }
    m_panel->update();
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
    if (makeKey) {
        panel->setAttribute(Qt::WA_ShowWithoutActivating, false);
        panel->show();
        if (windowsStack()) {
            panel->raise();
            panel->activateWindow();
        }
    } else {
        panel->setAttribute(Qt::WA_ShowWithoutActivating, true);
        panel->show();
        if (windowsStack()) {
            panel->raise();
        }
    }
    layer->apply();
    if (!animateIn) {
        return;
    }

    layer->m_modelOpacity = 1;
    if (!opacityIgnored()) {
        const double from = (wasVisible && current < 1) ? current : 0.0;
        const Anim fade = reduced ? Anim{Anim::Timed{reducedFade, MotionSpec::Curve::easeOut()}}
                                  : Motion::animation(MotionSpec::quick);
        layer->add(PanelLayer::fadeInKey, new MotionAnimation(fade), from, 1, false);
    }
    if (reduced) {
        return;
    }
    layer->m_anchor = anchor;
    layer->add(PanelLayer::growKey, new MotionAnimation(Motion::animation(MotionSpec::pop)), scale, 1, false);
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
    if (immediately || !panel->isVisible() || !layer || opacityIgnored()) {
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
