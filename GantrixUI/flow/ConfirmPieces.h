// Confirming destructive actions on several items: pending request, DangerButton, ConfirmSheet.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "GantrixKit/Uuid.h"

class QDialog;

namespace gantrix
{

class PendingConfirm;

/// A confirmation for an action on several items, worded by the caller.
struct CountedConfirm {
    Uuid id = Uuid::random();
    std::int64_t count = 0;
    std::string title;
    std::string line;
    std::string button;
    bool returnConfirms = false;
    std::function<void()> run;

    CountedConfirm(std::int64_t count,
        std::string title,
        std::string line,
        std::string button,
        bool returnConfirms,
        std::function<void()> run);

    /// More than one item: stores the request in `pending` (which shows it); otherwise runs it at once and leaves
    /// `pending` alone.
    void ask(PendingConfirm &pending) const;
};

/// The request a host is asking about now; none while nothing is asked. The host owns it, the pieces show it.
class PendingConfirm final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingConfirm)

public:
    explicit PendingConfirm(QObject *parent = nullptr);

    const std::optional<CountedConfirm> &value() const { return m_value; }
    void set(std::optional<CountedConfirm> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<CountedConfirm> m_value;
};

/// The red capsule button of a destructive action.
class DangerButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DangerButton)

public:
    explicit DangerButton(const QString &title, QWidget *parent = nullptr);

    /// 1 enabled, 0.85 enabled and pressed, 0.4 disabled.
    static double opacity(bool enabled, bool pressed);
    /// 0.97 while pressed unless motion is reduced, else 1.
    static double scale(bool pressed, bool reduced);

    QSize sizeHint() const override;
    /// How far the pressed look is reached now (0 up, 1 pressed).
    double pressMix() const { return m_mix; }

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animatePress(bool down);

    double m_mix = 0;
};

/// The card of a confirmation: title, line, Cancel and the destructive button; 380 wide. Escape cancels; Return
/// presses the destructive button only when the request asks for it.
class ConfirmSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmSheet)

public:
    ConfirmSheet(CountedConfirm confirm, std::function<void()> dismiss, QWidget *parent = nullptr);

    const CountedConfirm &confirm() const { return m_confirm; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    DangerButton *dangerButton() const { return m_danger; }

    /// Clears the request, then runs it (so the action may ask again).
    void confirmNow();
    /// Clears the request.
    void cancel();
    /// Drawn as the in-place card: clipped to its rounded corners, with a 1-point border inside them.
    void setInPlace(bool inPlace);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CountedConfirm m_confirm;
    std::function<void()> m_dismiss;
    QAbstractButton *m_cancel = nullptr;
    DangerButton *m_danger = nullptr;
    bool m_inPlace = false;
};

/// Shows the pending request of `pending` over `content`: as a window-modal sheet, or in place as a card over a
/// scrim that swallows clicks.
class ConfirmCount final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmCount)

public:
    ConfirmCount(QWidget *content, PendingConfirm *pending, bool inPlace, QWidget *parent = nullptr);
    ~ConfirmCount() override;

    bool inPlace() const { return m_inPlace; }
    /// The card shown now, none while nothing is pending.
    ConfirmSheet *sheet() const { return m_sheet; }
    /// The in-place layer (scrim and card), none in the sheet form or while nothing is pending.
    QWidget *overlay() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void tearDown();

    QWidget *m_content;
    QPointer<PendingConfirm> m_pending;
    bool m_inPlace;
    std::optional<Uuid> m_shown;
    QPointer<QWidget> m_overlay;
    QPointer<QDialog> m_dialog;
    QPointer<ConfirmSheet> m_sheet;
};

} // namespace gantrix
