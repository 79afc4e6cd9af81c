// Stand-in of the glass window: a plain top-level window; the real piece replaces this file.
#include "Brantle/GlassWindow.h"

#include <utility>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace brantle
{

/// The platform window of a glass window: reports its closing, closes on Escape when asked.
class GlassFrame final : public QWidget
{
public:
    GlassFrame(GlassWindow *owner, bool closesOnEscape)
        : m_owner(owner)
        , m_closesOnEscape(closesOnEscape)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        m_owner->closed();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_closesOnEscape && event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    GlassWindow *m_owner;
    bool m_closesOnEscape;
};

GlassWindow::GlassWindow(bool resizable, bool closesOnEscape)
    : m_resizable(resizable)
    , m_closesOnEscape(closesOnEscape)
{
}

GlassWindow::~GlassWindow()
{
    delete m_window;
}

void GlassWindow::show(const std::string &title,
    std::function<void()> closeAction,
    const std::function<QWidget *()> &build,
    int width,
    int height)
{
    if (closeAction) {
        m_closeAction = std::move(closeAction);
    }
    if (!m_window) {
        auto *frame = new GlassFrame(this, m_closesOnEscape);
        auto *layout = new QVBoxLayout(frame);
        if (build) {
            layout->addWidget(build());
        }
        if (m_resizable) {
            frame->resize(width, height);
        } else {
            frame->setFixedSize(width, height);
        }
        m_window = frame;
    }
    m_window->setWindowTitle(QString::fromStdString(title));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void GlassWindow::close()
{
    if (m_window && m_window->isVisible()) {
        m_window->close();
    }
}

bool GlassWindow::isVisible() const
{
    return m_window && m_window->isVisible();
}

void GlassWindow::closed()
{
    if (m_closeAction) {
        // a copy: the action may show or close this window again
        const auto action = m_closeAction;
        action();
    }
}

} // namespace brantle
