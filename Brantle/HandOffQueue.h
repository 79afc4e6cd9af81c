#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <QObject>

#include "BrantleCore/Request.h"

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
    /// One waiting request.
    struct Item {
        Request request;
        bool cold = false;
        double arrivalUptime = 0;
    };
    /// Takes one request to the end of its road.
    using Road = std::function<void(const Item &)>;

    explicit HandOffQueue(Road road, QObject *parent = nullptr);

    /// Adds a request behind those waiting; its road starts at a later turn of the event loop.
    void push(Item item);
    /// Takes every waiting request now, in order (quitting).
    void drain();
    /// How many requests wait.
    std::size_t size() const { return m_items.size(); }

private:
    void takeOne();

    Road m_road;
    std::deque<Item> m_items;
    QTimer *m_timer;
};

} // namespace brantle
