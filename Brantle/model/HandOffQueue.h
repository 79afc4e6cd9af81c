// HandOffQueue: accepted requests taken one per event-loop turn to their decision and hand-off.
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

/// Requests accepted and waiting for their road (decision and hand-off), taken one per turn of the event loop: a
/// hand-over of many links is answered at once and never holds up other callers for more than one hand-off.
class HandOffQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandOffQueue)

public:
    /// The activation tokens of one click, shared by the links it brought: offered to each in turn until a hand-off
    /// takes them; when the last of them is done and none took them, the desktop's startup feedback is ended.
    struct Click {
        platform::Activation activation;
        std::size_t waiting = 0;
        bool taken = false;
    };
    /// One waiting request.
    struct Item {
        Request request;
        bool cold = false;
        double arrivalUptime = 0;
        std::shared_ptr<Click> click;
    };
    /// Takes one request to the end of its road.
    using Road = std::function<void(const Item &)>;

    explicit HandOffQueue(Road road, QObject *parent = nullptr);

    /// Adds a request behind those waiting; its road starts at a later turn of the event loop.
    void push(Item item);
    /// Takes the first waiting request now, in this turn (the link a start came for); nothing when none waits.
    void takeFirst();
    /// Takes every waiting request now, in order (quitting).
    void drain();
    /// How many requests wait.
    std::size_t size() const { return m_items.size(); }

private:
    Road m_road;
    std::deque<Item> m_items;
    QTimer *m_timer;
};

} // namespace brantle
