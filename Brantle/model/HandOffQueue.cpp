// HandOffQueue: accepted links, each with its click's tokens, waiting for their turn on the model's road.
#include "Brantle/model/HandOffQueue.h"

#include <utility>

#include <QTimer>

#include "Brantle/model/DesktopServices.h"
#include "Platform/StartupNotification.h"

namespace brantle
{

platform::Activation HandOffQueue::Click::take()
{
    if (taken || activation.empty()) {
        return {};
    }
    taken = true;
    return activation;
}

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
    if (!m_held) {
        m_timer->start();
    }
}

void HandOffQueue::release()
{
    m_held = false;
    if (!m_items.empty()) {
        m_timer->start();
    }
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

void completeStartup(const DesktopServices &desktop, const platform::Activation &activation)
{
    if (activation.startupId.empty()) {
        return;
    }
    if (desktop.completeStartup) {
        desktop.completeStartup(activation);
        return;
    }
    platform::StartupNotification::complete(activation.startupId);
}

} // namespace brantle
