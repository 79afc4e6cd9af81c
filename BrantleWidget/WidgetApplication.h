// The widget's application object: the window system's activations reach assistive technology only when the desktop
// made them.
#pragma once

#include <QApplication>
#include <QPointer>

namespace brantle
{

/// A QApplication whose windows tell assistive technology an activation only when the keys are really in the
/// window, and a deactivation only of a window told active: the toolkit hears a window activated and left again
/// as another program takes the keys, or left before it is activated, which the desktop never did.
class WidgetApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetApplication)

public:
    WidgetApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    /// The window told active last, until it is told left.
    QPointer<QWidget> m_toldActive;
};

} // namespace brantle
