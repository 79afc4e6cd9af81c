// DiagnosticsSheet: shows the support report in full to copy or mail, or cancel.
#pragma once

#include <chrono>
#include <functional>

#include <QDialog>
#include <QString>

#include "GantrixUI/foundation/FramesDoneDialog.h"

class QPlainTextEdit;

namespace gantrix
{

class AppContext;
class PillButton;

/// The support report shown in full before anything leaves this computer: copy it, or open it as a new mail to
/// the support address (Return), or cancel (Escape). A window-modal dialog, 520 wide.
class DiagnosticsSheet final : public FramesDoneDialog<QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsSheet)
public:
    /// Runs `action` once `delay` has passed, on the main thread.
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> action)>;
    /// How long Copy shows its check mark.
    static constexpr std::chrono::milliseconds copiedFor{1500};

    DiagnosticsSheet(const AppContext &context, QString text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    /// True while Copy shows its check mark.
    bool copied() const { return m_copied; }
    /// Puts the text on the environment's clipboard and shows the check mark for `copiedFor`.
    void copy();
    /// Opens the report in the desktop's mail program, then closes.
    void openInMail();
    /// Replaces the timer behind the check mark (tests).
    void setSchedule(Schedule schedule) { m_schedule = std::move(schedule); }

    PillButton &copyButton() { return *m_copyButton; }
    PillButton &mailButton() { return *m_mailButton; }
    PillButton &cancelButton() { return *m_cancelButton; }
    QPlainTextEdit &textView() { return *m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showCopied(bool copied);
    void restyle();

    const AppContext &m_context;
    QString m_text;
    bool m_copied = false;
    Schedule m_schedule;
    QPlainTextEdit *m_view;
    PillButton *m_copyButton;
    PillButton *m_cancelButton;
    PillButton *m_mailButton;
};

} // namespace gantrix
