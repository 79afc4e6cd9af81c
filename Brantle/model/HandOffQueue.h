// HandOffQueue: accepted links, each with its click's tokens, waiting for their turn on the model's road.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include <QObject>

#include "BrantleCore/Request.h"
#include "Platform/Launcher.h"

class QTimer;

namespace brantle
{

struct DesktopServices;

/// Links accepted and waiting for their road (decision and hand-off), taken one per turn of the event loop once the
/// queue is released: a hand-over of many links is answered at once and never holds up other callers for more than
/// one hand-off. Links that come before the program has finished its launch wait, held, until then.
class HandOffQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandOffQueue)

public:
    /// The activation tokens of one click, shared by the links it brought: offered to each link's road in turn until
    /// a hand-off takes them; when the last of them is done and none took them, the desktop's startup feedback is
    /// ended.
    struct Click {
        platform::Activation activation;
        /// Links of this click still waiting for their road or on it.
        std::size_t waiting = 0;
        /// True once a hand-off took the tokens.
        bool taken = false;

        /// The tokens for a program brought to the front: the first call gets them, later ones none.
        platform::Activation take();
    };
    /// One waiting link: the request (link, source, held keys), its click and how it came.
    struct Item {
        Request request;
        /// The click that brought it; none for a link without one (a continued web page, a file).
        std::shared_ptr<Click> click;
        /// It came before the program finished its launch.
        bool cold = false;
        /// When it arrived (system uptime).
        double arrivalUptime = 0;
    };
    /// Takes one link to the end of its road.
    using Road = std::function<void(const Item &)>;

    /// A held queue whose links go to `road`.
    explicit HandOffQueue(Road road, QObject *parent = nullptr);

    /// Adds a link behind those waiting; its road starts at a later turn of the event loop, once released.
    void push(Item item);
    /// Ends the hold: the links held until now take their road one per turn, the first at the next turn or through
    /// `takeFirst`; later links follow as they come.
    void release();
    /// True until `release`.
    bool held() const { return m_held; }
    /// Takes the first waiting link now, in this turn (the link a start came for); nothing when none waits.
    void takeFirst();
    /// Takes every waiting link now, in order (quitting).
    void drain();
    /// How many links wait.
    std::size_t size() const { return m_items.size(); }
    /// The links waiting, in order.
    const std::deque<Item> &items() const { return m_items; }

private:
    Road m_road;
    std::deque<Item> m_items;
    QTimer *m_timer;
    bool m_held = true;
};

/// Ends the desktop's startup feedback (the busy pointer) of a click that opened no window of a program: through the
/// desktop's own call when it has one; nothing for a click without a startup id.
void completeStartup(const DesktopServices &desktop, const platform::Activation &activation);

} // namespace brantle
