#pragma once

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

namespace brantle
{

/// A glass window: a top-level window of a fixed size, created on its first showing with
/// content built once, kept when closed, calling its close action whenever it closes.
class GlassWindow final
{
public:
    /// No platform window exists until the first `show`.
    GlassWindow(bool resizable, bool closesOnEscape);
    ~GlassWindow();
    GlassWindow(const GlassWindow &) = delete;
    GlassWindow &operator=(const GlassWindow &) = delete;

    /// Shows the window with this title and close action; the first call creates it `width` x `height` with the
    /// content `build` makes. Brings it to the front.
    void show(const std::string &title,
        std::function<void()> closeAction,
        const std::function<QWidget *()> &build,
        int width,
        int height);
    /// Closes the window when it is on screen; its close action then runs.
    void close();
    /// True while it is on screen.
    bool isVisible() const;
    /// The platform window, none before the first showing.
    QWidget *window() const { return m_window; }

private:
    friend class GlassFrame;
    void closed();

    bool m_resizable;
    bool m_closesOnEscape;
    QPointer<QWidget> m_window;
    std::function<void()> m_closeAction;
};

} // namespace brantle
