// HandOffQueue: accepted requests taken one per event-loop turn to their decision and hand-off.
#include "Brantle/model/HandOffQueue.h"

#include <utility>

#include <QTimer>

namespace brantle
{

HandOffQueue::HandOffQueue(Road road, QObject *parent)
    : QObject(parent)
    , m_road(std::move(road))
    , m_timer(new QTimer(this))
{
    // a zero timer fires once per turn, after the events that came meanwhile (other callers among them)
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &HandOffQueue::takeFirst);
}

void HandOffQueue::push(Item item)
{
    m_items.push_back(std::move(item));
    m_timer->start();
}

void HandOffQueue::drain()
{
    while (!m_items.empty()) {
        takeFirst();
    }
}

void HandOffQueue::takeFirst()
{
    if (m_items.empty()) {
        m_timer->stop();
        return;
    }
    const Item item = std::move(m_items.front());
    m_items.pop_front();
    if (m_items.empty()) {
        m_timer->stop();
    }
    m_road(item);
}

} // namespace brantle
