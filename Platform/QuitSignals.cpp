// QuitSignals: SIGTERM, SIGINT and SIGHUP turned into a Qt signal so the program quits through its loop.
#include "Platform/QuitSignals.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

namespace platform
{

namespace
{

// The pipe's ends; -1 while no instance is installed. Written only outside signal handlers.
int readEnd = -1;
volatile sig_atomic_t writeEnd = -1;
std::array<struct sigaction, 3> previous{};
// caught by catchEarly and not taken over by an instance yet
bool early = false;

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

sigset_t quitSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : QuitSignals::handled()) {
        sigaddset(&set, number);
    }
    return set;
}

// The pipe and the handlers; false when the pipe cannot be made.
bool install()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    struct sigaction action {
    };
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < QuitSignals::handled().size(); ++i) {
        ::sigaction(QuitSignals::handled()[i], &action, &previous[i]);
    }
    return true;
}

void uninstall()
{
    for (std::size_t i = 0; i < QuitSignals::handled().size(); ++i) {
        ::sigaction(QuitSignals::handled()[i], &previous[i], nullptr);
    }
    const int write = writeEnd;
    writeEnd = -1;
    ::close(readEnd);
    ::close(write);
    readEnd = -1;
}

} // namespace

const std::vector<int> &QuitSignals::handled()
{
    static const std::vector<int> numbers{SIGTERM, SIGINT, SIGHUP};
    return numbers;
}

void QuitSignals::catchEarly()
{
    if (readEnd < 0 && install()) {
        early = true;
    }
    // a signal the starter held back for this start arrives now (into the pipe, once caught)
    const sigset_t set = quitSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void QuitSignals::releaseEarly()
{
    if (!early) {
        return;
    }
    early = false;
    unsigned char first = 0;
    const bool caught = ::read(readEnd, &first, 1) == 1;
    uninstall();
    if (caught) {
        ::raise(first);
    }
}

bool QuitSignals::pending()
{
    if (readEnd < 0) {
        return false;
    }
    pollfd waiting{readEnd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0;
}

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (readEnd >= 0 && !early) {
        return;
    }
    // the handlers caught early are taken over with what they caught meanwhile
    if (!early && !install()) {
        return;
    }
    early = false;
    m_installed = true;
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    // what came before the loop runs waits in the pipe: the notifier reports it at the loop's first turn
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_installed) {
        return;
    }
    delete m_notifier;
    m_notifier = nullptr;
    uninstall();
}

bool QuitSignals::eventFilter(QObject *watched, QEvent *event)
{
    // A window's drawing comes before the pipe's turn while the loop has much to draw (a first show paints its windows
    // two or three times, each long on a busy machine): a signal waiting is taken before a window starts to draw, as
    // the loop hands it the window system's exposure or the update it asked for (never inside a drawing, where the
    // quit's closes would take the window from under its painter). The event goes on; a window the quit hid or holds
    // draws nothing for it.
    const QEvent::Type type = event->type();
    const bool surface =
        watched->isWindowType() && (type == QEvent::Expose || type == QEvent::Paint || type == QEvent::UpdateRequest);
    // a widget's updates come to its top-level window, from the loop
    const bool window = watched->isWidgetType() && (type == QEvent::UpdateRequest || type == QEvent::UpdateLater);
    if ((surface || window) && pending()) {
        drain();
    }
    return false;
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
