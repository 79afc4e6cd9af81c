// PanelMotion: brings a floating panel in and out, with PanelLayer holding its current look.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTransform>

class QWidget;

namespace gantrix
{

class MotionAnimation;

/// What a panel looks like at this moment of its entrance or exit: its opacity and the transform its content is
/// painted with (a scale about the anchor while it grows). While anything moves, the panel's whole drawing, children
/// included, is drawn so; its children keep their places for input. The opacity is painted on a translucent surface
/// (every compositor, Wayland's too) and is the window's own only on an opaque one.
class PanelLayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelLayer)

public:
    /// Keys of the panel's animations.
    static constexpr const char *fadeInKey = "gantrix.panel.in";
    static constexpr const char *growKey = "gantrix.panel.grow";
    static constexpr const char *fadeOutKey = "gantrix.panel.out";

    /// The layer of a panel; made on first use when `create` is set.
    static PanelLayer *of(QWidget *panel, bool create);

    /// The opacity it rests at (1 once shown).
    double modelOpacity() const { return m_modelOpacity; }
    /// The opacity drawn now: a running (or held) animation's value, else the resting one.
    double presentationOpacity() const;
    /// The transform drawn now: the grow's scale about its anchor, else none.
    QTransform transform() const;
    /// The panel's own alpha, set to 1 by every show.
    double alpha() const { return m_alpha; }
    /// True where the panel paints its own opacity: its surface is translucent. Else the window's opacity shows it.
    bool paintsOpacity() const;
    /// True while an animation is held under `key`.
    bool has(const std::string &key) const { return m_animations.contains(key); }
    /// The animation held under `key`, none without.
    MotionAnimation *animation(const std::string &key) const;

private:
    friend class PanelMotion;
    explicit PanelLayer(QWidget *panel);
    void add(const std::string &key, MotionAnimation *animation, double from, double to, bool holdsEnd);
    void remove(const std::string &key);
    void apply();

    struct Running {
        QPointer<MotionAnimation> animation;
        double from = 0;
        double to = 1;
        bool holdsEnd = false;
    };
    QWidget *m_panel;
    std::map<std::string, Running> m_animations;
    double m_modelOpacity = 1;
    double m_alpha = 1;
    QPointF m_anchor;
};

/// Brings a floating panel in (a fade from where it is, with a spring grow from `scale` about `anchor`) and out (a
/// fade, then the panel is hidden). Every call counts a generation; a pending hide acts only if no later call came.
/// Main thread only.
class PanelMotion final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelMotion)

public:
    explicit PanelMotion(QObject *parent = nullptr);
    ~PanelMotion() override;

    /// Counts every show and hide.
    std::int64_t generation() const { return m_generation; }

    /// Shows `panel`: activates it when `makeKey`, else brings it up without taking focus. Animates it in unless it
    /// is already fully up; `reduced` fades in over 0.1 s without the grow. `anchor` is a point of the content in
    /// units of its size from its top-left corner.
    void show(QWidget *panel, bool makeKey, bool reduced, double scale, QPointF anchor);
    /// Hides `panel`: at once when `immediately` or when it is not shown, else after a 0.2 s fade.
    void hide(QWidget *panel, bool immediately);

private:
    std::int64_t m_generation = 0;
};

} // namespace gantrix
