// The first-run window's content: page changes with a cross-fade, step dots and the Back and main buttons.
#include "Brantle/onboarding/OnboardingView.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/onboarding/OnboardingPages.h"
#include "BrantleCore/WordsOnboarding.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/flow/StepDots.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"

namespace brantle
{

namespace
{

// A page as a picture of its own drawing only (a grab would fill in the window's background).
QPixmap picture(QWidget *page)
{
    const double scale = page->devicePixelRatioF();
    QPixmap pixmap(page->size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    page->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

// Two pictures of pages drawn over each other on the window's own backdrop (which hides the live page below): the
// leaving one fading out as the arriving one fades in.
class CrossFade final : public QWidget
{
public:
    CrossFade(QPixmap from, QPixmap to, QWidget *backdrop, QWidget *parent)
        : QWidget(parent)
        , m_from(std::move(from))
        , m_to(std::move(to))
        , m_backdrop(backdrop)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setProgress(double progress)
    {
        m_progress = std::clamp(progress, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_backdrop) {
            // what lies under the view: its window's own background, then the view's backdrop
            painter.fillRect(rect(), m_backdrop->window()->palette().color(QPalette::Window));
            painter.save();
            painter.translate(-mapTo(m_backdrop, QPoint(0, 0)));
            painter.setRenderHint(QPainter::Antialiasing);
            gantrix::Backdrop::of(m_backdrop).paint(painter, QRectF(m_backdrop->rect()));
            painter.restore();
        }
        painter.setOpacity(1 - m_progress);
        painter.drawPixmap(0, 0, m_from);
        painter.setOpacity(m_progress);
        painter.drawPixmap(0, 0, m_to);
    }

private:
    QPixmap m_from;
    QPixmap m_to;
    QPointer<QWidget> m_backdrop;
    double m_progress = 0;
};

} // namespace

OnboardingView::OnboardingView(BrantleModel &model, Finish finish, Chose chose, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_finish(std::move(finish))
    , m_chose(std::move(chose))
{
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));
    // a fixed frame: the window follows its content's height, and the pages are laid out for this size
    setFixedSize(600, 560);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // the pages, stacked so a leaving page can fade out over the arriving one
    m_pageArea = new QWidget;
    m_stack = new QStackedLayout(m_pageArea);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_pageArea->setContentsMargins(36, 30, 36, 0);
    root->addWidget(m_pageArea, 1);

    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("button bar"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(36, 18, 36, 36);
    m_dots = new gantrix::StepDots(static_cast<int>(m_flow.steps), static_cast<int>(m_flow.step));
    bar->addWidget(m_dots, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    m_back = new gantrix::PillButton(QString::fromStdString(Words::back()), false, true);
    m_back->setObjectName(QStringLiteral("back"));
    bar->addWidget(m_back, 0, Qt::AlignVCenter);
    m_main = new gantrix::PillButton(QString(), true, true);
    m_main->setObjectName(QStringLiteral("main"));
    bar->addWidget(m_main, 0, Qt::AlignVCenter);
    root->addWidget(m_bar);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        press(OnboardingFlow::Move::back);
    });
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        press(OnboardingFlow::Move::main);
    });
    // Return where the keys are on no button presses the main button
    gantrix::KeyPolicy::setDefault(m_main);

    // while the default-browser page shows, the system's answer is read every second
    m_refresh = new QTimer(this);
    m_refresh->setInterval(1000);
    m_refresh->setTimerType(Qt::PreciseTimer);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (m_model) {
            m_model->role().refreshDefaultStatus();
        }
    });

    showStep(false);
    model.subscribe(&BrantleModel::statusChanged, this, [this](const DefaultStatus &status) {
        updateButtons();
        // once the program is the default browser, Return and the focus lead on
        if (OnboardingFlow::page(m_flow.step) == OnboardingFlow::Page::defaultBrowser
            && OnboardingFlow::isDefaultBrowser(status) && m_page && m_page->isAncestorOf(focusWidget())) {
            m_main->setFocus();
        }
    });
}

OnboardingView::~OnboardingView() = default;

bool OnboardingView::refreshing() const
{
    return m_refresh->isActive();
}

QWidget *OnboardingView::buildPage()
{
    BrantleModel &model = *m_model;
    switch (OnboardingFlow::page(m_flow.step)) {
    case OnboardingFlow::Page::welcome:
        return welcomePage(model);
    case OnboardingFlow::Page::defaultBrowser:
        return defaultBrowserPage(model);
    case OnboardingFlow::Page::noRule:
        return new NoRulePage(model);
    case OnboardingFlow::Page::lastStep:
        break;
    }
    QPointer<OnboardingView> self(this);
    return lastStepPage(
        model,
        m_openAtLogin,
        [self](bool on) {
            if (self) {
                self->switched(on);
            }
        },
        [self] {
            // ends at once, without the page animation
            if (self && self->m_finish) {
                self->m_finish(self->m_openAtLogin, true);
            }
        });
}

void OnboardingView::press(OnboardingFlow::Move move)
{
    if (!m_model) {
        return;
    }
    const gantrix::Onboarding before = m_flow;
    if (OnboardingFlow::apply(m_flow, move) == gantrix::Onboarding::Outcome::finished) {
        if (m_finish) {
            m_finish(m_openAtLogin, false);
        }
        return;
    }
    if (m_flow != before) {
        showStep(true);
    }
}

void OnboardingView::announcePage(QWidget *page) const
{
    // a new page says its heading and where it stands among the steps
    QString spoken = m_dots->accessName();
    for (QLabel *label : page->findChildren<QLabel *>()) {
        const QAccessibleInterface *element = QAccessible::queryAccessibleInterface(label);
        if (element != nullptr && element->role() == QAccessible::Heading) {
            spoken = label->text() + QStringLiteral(". ") + spoken;
            break;
        }
    }
    if (!gantrix::ViewEnv::of(this).offscreen) {
        gantrix::Announce::postIn(window(), spoken.toStdString());
    }
}

void OnboardingView::showStep(bool animated)
{
    // a cross-fade still running ends now
    delete m_fade;
    delete m_crossFade;

    QWidget *arriving = buildPage();
    std::unique_ptr<QWidget> leaving(m_page.data());
    m_page = arriving;
    m_stack->addWidget(arriving);
    m_stack->setCurrentWidget(arriving);
    m_dots->setCurrent(static_cast<int>(m_flow.step));
    updateButtons();
    updateTimer();
    m_main->setFocus();
    if (animated) {
        announcePage(arriving);
    }

    if (!animated || !leaving) {
        return;
    }

    // the standard spring, or a short ease-in-out when the desktop asks for less motion
    m_pageAnimation = gantrix::Motion::spring(gantrix::ReduceMotion::of(this));
    if (gantrix::Motion::drawsStill()) {
        return;
    }
    // the pages cross-fade as pictures over the arriving page, which already takes the keyboard; the leaving page
    // is gone at once, so Tab and clicks never reach it
    const QRect area = m_pageArea->contentsRect();
    if (area.isEmpty()) {
        return;
    }
    arriving->setGeometry(area);
    auto *fade = new CrossFade(picture(leaving.get()), picture(arriving), this, m_pageArea);
    fade->setGeometry(area);
    fade->show();
    fade->raise();
    m_crossFade = fade;
    leaving.reset();
    m_fade = new gantrix::MotionAnimation(*m_pageAnimation, this);
    connect(m_fade, &QVariantAnimation::valueChanged, fade, [fade](const QVariant &value) {
        fade->setProgress(value.toDouble());
    });
    connect(m_fade, &QAbstractAnimation::finished, this, [this] {
        delete m_crossFade;
        m_fade->deleteLater();
    });
    m_fade->run();
}

void OnboardingView::updateButtons()
{
    const bool isDefault = m_model && OnboardingFlow::isDefaultBrowser(m_model->status());
    m_back->setVisible(OnboardingFlow::showsBack(m_flow));
    m_main->setText(QString::fromStdString(OnboardingFlow::mainButtonText(m_flow, isDefault)));
    m_main->updateGeometry();
}

void OnboardingView::updateTimer()
{
    const bool wanted = isVisible() && OnboardingFlow::page(m_flow.step) == OnboardingFlow::Page::defaultBrowser;
    if (wanted && !m_refresh->isActive()) {
        m_refresh->start();
    } else if (!wanted) {
        m_refresh->stop();
    }
}

void OnboardingView::switched(bool on)
{
    if (on == m_openAtLogin) {
        return;
    }
    m_openAtLogin = on;
    if (m_chose) {
        m_chose(on);
    }
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::Backdrop::of(this).paint(painter, QRectF(rect()));
    // the hairline along the top of the button bar
    const QColor hairline = gantrix::Surface::hairline().resolve(gantrix::ViewEnv::of(this).colorScheme);
    painter.fillRect(QRectF(0, m_bar->y(), width(), 1), hairline);
}

void OnboardingView::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close this window
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // keys sent to the window itself (nothing focused) reach the view too
    if (window() != this && window() != m_window) {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
        m_window = window();
        m_window->installEventFilter(this);
    }
    updateTimer();
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brantle
