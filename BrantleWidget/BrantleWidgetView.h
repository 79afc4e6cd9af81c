// BrantleWidgetView: the widget's window, showing the face in one size and opening its links on click.
#pragma once

#include <QPointer>
#include <QWidget>

#include "BrantleWidget/BrantleWidget.h"

class QFileSystemWatcher;

namespace brantle
{

class WidgetFace;

/// The widget's window: the face on the widget's background, in one of the widget's sizes. A click on the link
/// asks for its URL; a click anywhere else asks for the settings URL; dragging moves the window.
class BrantleWidgetView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrantleWidgetView)

public:
    explicit BrantleWidgetView(BrantleWidget::Family family, QWidget *parent = nullptr);

    /// Shows the entry's state in the own scheme.
    void showEntry(const BrantleWidget::Entry &entry);
    /// The window's size for a family.
    static QSize sizeFor(BrantleWidget::Family family);

    BrantleWidget::Family family() const { return m_family; }
    WidgetFace *face() const { return m_face; }
    /// Where the link is, in this window's coordinates; empty when there is none.
    QRect linkRect() const;
    /// Reacts to a click at `position` as a click of the user would.
    void clickAt(QPoint position);

    /// Reloads from the state file each time it (or its folder) changes; the file is replaced by a rename, so its
    /// folder is watched, and the nearest existing folder above it until it exists.
    void watch(const std::filesystem::path &folder);

Q_SIGNALS:
    /// A URL of the application's own scheme should be opened.
    void openRequested(const QString &url);
    /// The state file was read again.
    void reloaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    /// A widget on the desktop, never a task-bar button.
    bool event(QEvent *event) override;
    /// Return, Enter and Space act as a click on the button, or off it where there is none.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reload();
    void layOut();
    void rearm();

    BrantleWidget::Family m_family;
    WidgetFace *m_face = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    std::filesystem::path m_folder;
    std::optional<QPoint> m_pressed;
};

} // namespace brantle
