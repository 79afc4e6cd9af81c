// AccessView: the window content asking for the Accessibility permission, watching the grant.
#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/PermissionMonitor.h"

namespace gantrix
{
class PermissionStep;
class PillButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// The window content that asks for the control of other programs' menus (the Accessibility permission): the
/// kit's permission step, watching the grant for as long as the view lives, and "Done". It shows only what the
/// check finds (or the check run's pretended answer), never a grant of its own.
class AccessView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessView)

public:
    static constexpr int viewWidth = 560;

    /// `close` closes the window; `check` replaces the live check of the grant (tests).
    AccessView(BrantleModel &model,
        std::function<void()> close,
        gantrix::PermissionMonitor::Check check = {},
        QWidget *parent = nullptr);
    ~AccessView() override;

    /// Stores the grant in the model, then closes (also when it is still off).
    void done();
    /// Stores the grant in the model: the pretended one of a check run, else a fresh check.
    void refreshGranted();
    /// Asks the system for the grant and opens the settings where it is switched on.
    void open();

    gantrix::PermissionMonitor &monitor() const { return *m_monitor; }
    gantrix::PermissionStep &step() const { return *m_step; }
    gantrix::PillButton *doneButton() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool granted() const;

    QPointer<BrantleModel> m_model;
    std::function<void()> m_close;
    gantrix::PermissionMonitor::Check m_check;
    gantrix::PermissionMonitor *m_monitor;
    gantrix::PermissionStep *m_step;
    gantrix::PillButton *m_done;
};

} // namespace brantle
