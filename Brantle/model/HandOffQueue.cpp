// HandOffQueue: accepted links, each with its click's tokens, waiting for their turn on the model's road.
#include "Brantle/model/HandOffQueue.h"

#include <algorithm>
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
    : HandOffQueue(std::move(road), Limits{}, parent)
{
}

HandOffQueue::HandOffQueue(Road road, Limits limits, QObject *parent)
    : QObject(parent)
    , m_road(std::move(road))
    , m_limits(limits)
    , m_timer(new QTimer(this))
{
    // a zero timer fires once per turn, after the events that came meanwhile (other callers among them)
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &HandOffQueue::takeFirst);
}

bool HandOffQueue::hasRoom(const std::string &caller, std::size_t count) const
{
    const std::size_t waiting = waitingFrom(caller);
    if (waiting == 0) {
        // the others' links fill `all` only: what is past it is taken by callers that had nothing waiting, one call
        // each
        return count <= m_limits.perCaller && m_size + count <= m_limits.all + m_limits.newcomers;
    }
    return m_size + count <= m_limits.all && waiting + count <= m_limits.perCaller;
}

std::size_t HandOffQueue::waitingFrom(const std::string &caller) const
{
    const auto line = std::find_if(m_lines.begin(), m_lines.end(), [&caller](const Line &each) {
        return each.caller == caller;
    });
    return line == m_lines.end() ? 0 : line->items.size();
}

void HandOffQueue::push(Item item)
{
    auto line = std::find_if(m_lines.begin(), m_lines.end(), [&item](const Line &each) {
        return each.caller == item.caller;
    });
    if (line == m_lines.end() && m_servedAt.contains(item.caller)) {
        // its turn came and went while it had nothing waiting: a caller sending a link at a time is no newcomer
        line = m_lines.insert(m_lines.end(), Line{item.caller, {}});
    } else if (line == m_lines.end()) {
        // a caller that never had a turn takes its turn after the other newcomers, before those already served
        line = m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(m_unserved), Line{item.caller, {}});
        ++m_unserved;
    }
    line->items.push_back(std::move(item));
    ++m_size;
    if (!m_held) {
        m_timer->start();
    }
}

void HandOffQueue::release()
{
    m_held = false;
    if (m_size > 0) {
        m_timer->start();
    }
}

void HandOffQueue::drain()
{
    while (m_size > 0) {
        takeFirst();
    }
}

void HandOffQueue::takeFirst()
{
    if (m_lines.empty()) {
        m_timer->stop();
        return;
    }
    Line line = std::move(m_lines.front());
    m_lines.pop_front();
    if (m_unserved > 0) {
        --m_unserved;
    }
    const Item item = std::move(line.items.front());
    line.items.pop_front();
    --m_size;
    served(line.caller);
    // the caller's next link waits for every other caller's turn
    if (!line.items.empty()) {
        m_lines.push_back(std::move(line));
    }
    if (m_size == 0) {
        m_timer->stop();
    }
    m_road(item);
}

void HandOffQueue::served(const std::string &caller)
{
    if (const auto known = m_servedAt.find(caller); known != m_servedAt.end()) {
        m_served.splice(m_served.end(), m_served, known->second);
        return;
    }
    m_servedAt.emplace(caller, m_served.insert(m_served.end(), caller));
    while (m_served.size() > mostRemembered) {
        // forgotten, it is a newcomer again at its next link: one turn ahead of those served, once
        m_servedAt.erase(m_served.front());
        m_served.pop_front();
    }
}

std::vector<HandOffQueue::Item> HandOffQueue::items() const
{
    std::vector<Item> order;
    order.reserve(m_size);
    for (std::size_t round = 0; order.size() < m_size; ++round) {
        for (const Line &line : m_lines) {
            if (round < line.items.size()) {
                order.push_back(line.items[round]);
            }
        }
    }
    return order;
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
