// PointerPresses: the presses of the pointer's buttons anywhere on an X11 display, whichever window takes them.
#pragma once

#include <memory>

#include <QObject>

namespace platform
{

/// Tells, while it watches, each press of the pointer's first three buttons (a touchpad's tap among them) anywhere
/// on the application's X11 display, whichever program's window or the desktop takes it, as soon as the server
/// reports it: before any change of keyboard focus the press causes. Nothing off X11 or without XInput 2.
class PointerPresses final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PointerPresses)

public:
    explicit PointerPresses(QObject *parent = nullptr);
    ~PointerPresses() override;

    /// Starts watching (nothing when it already does); false where presses elsewhere cannot be seen.
    bool watch();
    /// Stops watching; nothing when it does not.
    void stop();
    /// True while it watches.
    bool watching() const;

Q_SIGNALS:
    /// Button `button` (1: the first, 2: the middle, 3: the other) went down somewhere on the display.
    void pressed(int button);

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};

} // namespace platform
