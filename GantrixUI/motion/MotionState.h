// MotionState: how a widget is drawn while it moves, and the one place that draws it so.
#pragma once

#include <QBrush>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QTransform>

#include "GantrixUI/foundation/Tokens.h"

class QPainter;
class QWidget;

namespace gantrix
{

class MotionHook;

/// What a widget looks like at this moment of its motion: its opacity, the transform it is drawn with, and the paint
/// around it (a shadow under, a brightening over, a fading mask, an opaque window's background). Several movers may
/// write their own parts of one widget's state; it is drawn with all of them, its children included, as one picture.
///
/// Qt draws no graphics effect inside another (a device takes one painter at a time), so the kit draws every moving
/// widget itself: the topmost moving widget of each ancestor chain carries the one drawing hook, which draws its
/// whole subtree, each moving descendant into a picture of its own. Main thread only.
class MotionState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MotionState)

public:
    /// The widget's state, made on first use.
    static MotionState &of(QWidget *widget);
    /// The widget's state; none if nothing ever moved it.
    static MotionState *find(const QWidget *widget);
    ~MotionState() override;

    double opacity = 1; ///< arrival
    double fade = 1; ///< the owner's own fade or dim, times `opacity`
    double offsetY = 0; ///< arrival: moved down by this many pixels
    double hoverScale = 1; ///< hover lift, about the centre
    double bumpScale = 1; ///< bump, about the centre
    double growScale = 1; ///< a pick's grow, about the centre
    double pressScale = 1; ///< a control's press, about the centre
    double pressOpacity = 1; ///< a control's press, times the other opacities
    QTransform growth; ///< growth: from the counterpart's frame to the widget's own
    QTransform layer; ///< a panel's grow, in its own coordinates
    ShadowSpec shadow{Qt::black, 0, 0, 0}; ///< under the shape, drawn while its opacity is above 0
    double brighten = 0; ///< white at this opacity over the shape
    double cornerRadius = 0; ///< the shape's corner radius, for the shadow and the brightening
    QBrush mask; ///< multiplies the drawing's alpha by this brush's (none without)
    QBrush background; ///< filled under a moving drawing, untransformed: an opaque window keeps no older frame there
    QPixmap before; ///< a restyle: the old look, fading out while the new one fades in as `change` goes to 1
    double change = 1;

    /// The transform from the widget's rectangle (at the origin) to where it is drawn now.
    QTransform transform(const QRectF &rect) const;
    /// The drawn opacity.
    double drawnOpacity() const { return opacity * fade * pressOpacity; }
    /// How far a restyle has come, 0 to 1 (1 without one).
    double restyled() const;
    /// True when the widget is drawn as if nothing moved it.
    bool plain() const;
    /// Where drawing `rect` (the widget's rectangle, anywhere) may reach.
    QRectF reach(const QRectF &rect) const;
    /// True while this widget carries the drawing hook for its subtree.
    bool drawsSubtree() const;
    /// Call after changing any part: puts the drawing hook where it belongs and repaints.
    void changed();

    /// Draws `widget` with its children, every moving one as its state says, at the painter's origin.
    static void paint(QPainter &painter, QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MotionState(QWidget *widget);
    static void place(QWidget *widget);
    static void hook(QWidget *widget, bool on);

    QWidget *m_widget;
    bool m_wasPlain = true;
};

} // namespace gantrix
