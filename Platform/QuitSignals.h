// QuitSignals: SIGTERM, SIGINT and SIGHUP turned into a Qt signal so the program quits through its loop.
#pragma once

#include <vector>

#include <QObject>

class QSocketNotifier;

namespace platform
{

/// Turns the signals that end a session (SIGTERM at logout, SIGINT from a terminal, SIGHUP when the terminal goes)
/// into a Qt signal on the main thread's event loop, so that the program quits through its loop and its pending
/// work (a settings save) still runs. The handler only writes the signal number into a pipe; the loop reads it, and
/// a window about to draw while a signal waits there takes it first: a first show drawing its windows would otherwise
/// hold the quit back. One instance at a time; the previous handlers come back when it is destroyed.
class QuitSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    /// Installs the handlers; `received` is emitted on this object's thread for each signal that arrives.
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    /// The signals handled: SIGTERM, SIGINT, SIGHUP.
    static const std::vector<int> &handled();
    /// Catches the signals from the program's first instruction, before any thread or window exists: one that comes
    /// before the loop runs waits in the pipe for the first `QuitSignals` made, which takes the handlers over. The
    /// signals a starter blocked for this start are unblocked once caught. Nothing when they are caught already.
    static void catchEarly();
    /// Gives signals caught early and not taken over back to their previous handlers, for a process that becomes
    /// no instance; one that came meanwhile is raised again, so the process ends as it was asked to.
    static void releaseEarly();

    /// True when the handlers were installed (false when another instance already holds them).
    bool installed() const { return m_installed; }

    /// True while a handled signal has arrived that the loop has not taken yet: the quit comes at the loop's next
    /// turn, so work that only shows something (a window's first show) can be left.
    static bool pending();

Q_SIGNALS:
    /// A handled signal arrived.
    void received(int signal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drain();

    bool m_installed = false;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
