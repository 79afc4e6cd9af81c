// Tests of SurfaceHide: a window goes at its surface's next update, keeps its surface, and stays when shown again.
#include "GantrixUI/foundation/SurfaceHide.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "SeamTestSupport.h"
#include "testsupport/WaitUntil.h"

using namespace gantrix;

namespace
{

/// A shown top-level window whose surface is exposed, and the updates its surface was given.
struct Exposed {
    bool application = (SeamTestSupport::ensureApplication(), true);
    QWidget window;
    int updates = 0;

    class Counter final : public QObject
    {
    public:
        explicit Counter(int &count)
            : m_count(count)
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::UpdateRequest) {
                ++m_count;
            }
            return false;
        }

    private:
        int &m_count;
    } counter{updates};

    Exposed()
    {
        window.resize(200, 100);
        window.show();
        testsupport::waitUntil([this] {
            return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
        });
        // installed first: it sees only what the wait lets through
        window.windowHandle()->installEventFilter(&counter);
    }
};

} // namespace

TEST(SurfaceHide, HidesAtTheSurfacesNextUpdateAndKeepsTheSurface)
{
    Exposed e;
    ASSERT_TRUE(e.window.windowHandle()->isExposed());
    QWindow *surface = e.window.windowHandle();

    SurfaceHide::whenFramesDone(&e.window);
    // up until the surface's update: a frame may still be out
    EXPECT_TRUE(e.window.isVisible());
    EXPECT_TRUE(SurfaceHide::waiting(&e.window));
    // it draws nothing meanwhile: a new frame would go out
    EXPECT_FALSE(e.window.updatesEnabled());
    // asked again while it waits: one wait
    SurfaceHide::whenFramesDone(&e.window);

    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !e.window.isVisible();
    }));
    EXPECT_FALSE(SurfaceHide::waiting(&e.window));
    EXPECT_TRUE(e.window.updatesEnabled());
    // the update was the wait's: nothing was drawn for it
    EXPECT_EQ(e.updates, 0);
    // hidden, never destroyed: the same surface comes back when the window is shown again
    EXPECT_EQ(e.window.windowHandle(), surface);
    EXPECT_NE(surface->handle(), nullptr);
}

TEST(SurfaceHide, AWindowShownAgainMeanwhileStays)
{
    Exposed e;
    SurfaceHide::whenFramesDone(&e.window);
    SurfaceHide::cancel(&e.window);
    EXPECT_FALSE(SurfaceHide::waiting(&e.window));
    EXPECT_TRUE(e.window.updatesEnabled());

    // the surface's update comes, and goes to the window as any other
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return e.updates > 0;
    }));
    EXPECT_TRUE(e.window.isVisible());
}

TEST(SurfaceHide, HidesThroughTheGivenFunctionOnce)
{
    Exposed e;
    int hides = 0;
    // a window that overrides its own hide hides through a function that passes the wait by
    SurfaceHide::whenFramesDone(&e.window, [&] {
        ++hides;
        e.window.hide();
    });
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !e.window.isVisible();
    }));
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(SurfaceHide::waiting(&e.window));
    EXPECT_TRUE(e.window.updatesEnabled());

    // kept up by a show meanwhile, the function never runs
    e.window.show();
    SurfaceHide::whenFramesDone(&e.window, [&] {
        ++hides;
    });
    SurfaceHide::cancel(&e.window);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return e.updates > 0;
    }));
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(e.window.isVisible());
}

TEST(SurfaceHide, AWidgetHoldingAWaitingWindowGoesOnceThatWindowHid)
{
    SeamTestSupport::ensureApplication();
    // content that goes as its window closes, with a dialog of its own closing as well
    auto *content = new QWidget;
    auto *dialog = new QWidget(content, Qt::Dialog);
    dialog->resize(200, 100);
    dialog->show();
    ASSERT_TRUE(testsupport::waitUntil([dialog] {
        return dialog->windowHandle() != nullptr && dialog->windowHandle()->isExposed();
    }));
    bool hiddenWhenDeleted = false;
    QObject::connect(dialog, &QObject::destroyed, [&hiddenWhenDeleted, dialog] {
        hiddenWhenDeleted = dialog->isHidden();
    });
    const QPointer<QWidget> held(content);

    SurfaceHide::whenFramesDone(dialog);
    EXPECT_TRUE(SurfaceHide::waitingWithin(content));
    SurfaceHide::deleteWhenDone(content);
    // a deletion now would take the dialog's surface from under its last frame
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held);

    ASSERT_TRUE(testsupport::waitUntil([&held] {
        return held.isNull();
    }));
    EXPECT_TRUE(hiddenWhenDeleted);
}
