// QuitSignals: SIGTERM, SIGINT and SIGHUP turned into a Qt signal so the program quits through its loop.
#include "Platform/QuitSignals.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace platform
{

namespace
{

// The pipe's ends; -1 while no instance is installed. Written only outside signal handlers.
int readEnd = -1;
volatile sig_atomic_t writeEnd = -1;
std::array<struct sigaction, 3> previous{};

void onSignal(int number)
{
    // only async-signal-safe calls here; errno belongs to the interrupted code
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (writeEnd >= 0) {
        [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    }
    errno = saved;
}

} // namespace

const std::vector<int> &QuitSignals::handled()
{
    static const std::vector<int> numbers{SIGTERM, SIGINT, SIGHUP};
    return numbers;
}

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (readEnd >= 0) {
        return;
    }
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    m_installed = true;

    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action {
    };
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled().size(); ++i) {
        ::sigaction(handled()[i], &action, &previous[i]);
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_installed) {
        return;
    }
    for (std::size_t i = 0; i < handled().size(); ++i) {
        ::sigaction(handled()[i], &previous[i], nullptr);
    }
    const int write = writeEnd;
    writeEnd = -1;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(readEnd);
    ::close(write);
    readEnd = -1;
}

void QuitSignals::drain()
{
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        const auto count = ::read(readEnd, bytes.data(), bytes.size());
        if (count <= 0) {
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            Q_EMIT received(bytes[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace platform
