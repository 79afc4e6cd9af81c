// The window content asking for the Accessibility permission, watching the grant until "Done".
#include "Brantle/notices/AccessView.h"

#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Permission.h"
#include "GantrixUI/flow/PermissionStep.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"

namespace brantle
{

// m_monitor is built from m_check, not from `check`, which has already been moved from; members
// start in declaration order, so m_check holds the function by then. m_step starts null and is
// made in the body, once the monitor exists for granted() to read.
AccessView::AccessView(BrantleModel &model,
    std::function<void()> close,
    gantrix::PermissionMonitor::Check check,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_close(std::move(close))
    , m_check(std::move(check))
    , m_monitor(new gantrix::PermissionMonitor(gantrix::Permission::accessibility(),
          model.desktop().accessibility,
          m_check,
          std::nullopt,
          this))
    , m_step(nullptr)
    , m_done(new gantrix::PillButton(QString::fromStdString(Words::done()), false, true))
{
    // drawn in the application's accent, as its other windows are
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));
    setFixedWidth(viewWidth);
    const std::string name = model.context().product().name;
    // The step's open action holds a guarded pointer, so a press that arrives after this view is
    // destroyed does nothing.
    QPointer<AccessView> self(this);
    // granted() here gives the step its first state; later changes reach it only through the
    // monitor's grantedChanged connection below.
    m_step = new gantrix::PermissionStep(gantrix::PermissionStep::Content{gantrix::Permission::accessibility(),
                                             model.context().product(),
                                             Words::accessTitle(name),
                                             Words::accessWhy(name),
                                             "safari",
                                             granted(),
                                             [self] {
                                                 if (self) {
                                                     self->open();
                                                 }
                                             },
                                             {},
                                             true},
        this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);
    column->addWidget(m_step);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_done);
    column->addLayout(actions);

    connect(m_done, &QAbstractButton::clicked, this, &AccessView::done);
    // changes only: the first reading is what the step shows from the start
    connect(m_monitor, &gantrix::PermissionMonitor::grantedChanged, this, [this] {
        // The step shows the monitor's reading or the pretended grant; the model then gets its own
        // fresh reading through refreshGranted.
        m_step->setGranted(granted());
        refreshGranted();
    });
}

AccessView::~AccessView() = default;

bool AccessView::granted() const
{
    // The model is held by a guarded pointer: once it is gone there is nothing pretended, and the
    // monitor alone decides.
    const bool pretended = m_model && m_model->debug().pretendAccess.value_or(false);
    return m_monitor->granted() || pretended;
}

void AccessView::refreshGranted()
{
    if (!m_model) {
        return;
    }
    // A pretended value wins even when it is false, so a check run with pretendAccess false stores
    // false although the system may have granted access; without one, the injected check runs,
    // else the live check on the desktop's accessibility handle.
    const auto pretended = m_model->debug().pretendAccess;
    const gantrix::Permission &permission = gantrix::Permission::accessibility();
    m_model->setAccessGranted(pretended
            ? *pretended
            : (m_check ? m_check()
                       : gantrix::PermissionMonitor::isGranted(permission, m_model->desktop().accessibility)));
}

void AccessView::done()
{
    // The grant is stored before closing, so the model holds the latest reading even when the user
    // closes with access still off.
    refreshGranted();
    if (m_close) {
        m_close();
    }
}

void AccessView::open()
{
    // With the model gone there is no desktop handle to request through, so nothing is asked.
    if (m_model) {
        m_monitor->request(m_model->desktop().mac);
    }
}

void AccessView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The backdrop covers the whole view, behind the layout's children.
    gantrix::Backdrop::of(this).paint(painter, QRectF(rect()));
}

} // namespace brantle
