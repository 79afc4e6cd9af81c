// FloatingPanel, the frameless window a panel (the tray's, the picker) shows itself in.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

namespace gantrix
{

/// A frameless panel window that floats over the others and takes the keyboard: never a task-bar button, it tells when
/// another window takes the keyboard, and once hidden it gives back its native window, backing store and the images
/// drawn for it (the next show makes them again). Under Wayland a hide (the desktop's close too) waits until no frame
/// of its surface is out (SurfaceHide): the panel draws nothing meanwhile and still counts as visible. Subclasses that
/// handle events of their own end with `FloatingPanel::event`.
class FloatingPanel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloatingPanel)

public:
    explicit FloatingPanel(QWidget *parent = nullptr);
    ~FloatingPanel() override;

    /// Runs `then` once the panel's next frame is drawn: posted behind its next paint.
    void afterNextFrame(std::function<void()> then);

    void setVisible(bool visible) override;

Q_SIGNALS:
    /// Another window (of this or another program) took the keyboard, or the panel went away.
    void resignedKey();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::vector<std::function<void()>> m_afterFrame;
    // set while the hide a wait ended goes through
    bool m_framesDone = false;
};

} // namespace gantrix
