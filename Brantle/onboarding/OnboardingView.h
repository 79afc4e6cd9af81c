// OnboardingView: the first-run window's content, four pages over step dots and the Back and main buttons.
#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "Brantle/onboarding/OnboardingFlow.h"
#include "GantrixKit/Onboarding.h"
#include "GantrixUI/motion/Motion.h"

class QStackedLayout;
class QTimer;

namespace gantrix
{
class PillButton;
class StepDots;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// The first-run window's content: four pages in a fixed order over a row of step dots and the Back and main
/// buttons. It changes nothing itself but the web fallback; the shell ends onboarding through `finish`.
class OnboardingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingView)

public:
    /// Ends onboarding with the open-at-login wish and whether the browsers settings open next.
    using Finish = std::function<void(bool openAtLogin, bool openSettings)>;
    /// Told the open-at-login wish at each flip of the switch, never without one.
    using Chose = std::function<void(bool openAtLogin)>;

    OnboardingView(BrantleModel &model, Finish finish, Chose chose, QWidget *parent = nullptr);
    ~OnboardingView() override;

    /// The step machine: 4 steps, at the step shown.
    const gantrix::Onboarding &flow() const { return m_flow; }
    /// The open-at-login wish; starts off.
    bool openAtLogin() const { return m_openAtLogin; }
    /// The page on screen (the one arriving while pages cross-fade).
    QWidget *page() const { return m_page; }
    gantrix::PillButton &mainButton() const { return *m_main; }
    gantrix::PillButton &backButton() const { return *m_back; }
    gantrix::StepDots &dots() const { return *m_dots; }
    /// True while the default status is read again every second (the default-browser page is on screen).
    bool refreshing() const;

    /// The animation of the last page change; none before the first.
    const std::optional<gantrix::Anim> &pageAnimation() const { return m_pageAnimation; }

    /// A press of the main button or of Back, animated.
    void press(OnboardingFlow::Move move);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPage();
    void showStep(bool animated);
    /// Speaks the new page: its heading and the step it is.
    void announcePage(QWidget *page) const;
    void updateButtons();
    void updateTimer();
    void switched(bool on);

    QPointer<BrantleModel> m_model;
    Finish m_finish;
    Chose m_chose;
    gantrix::Onboarding m_flow{OnboardingFlow::steps};
    // off until the user turns it on: a program that starts at every login must have been asked
    bool m_openAtLogin = false;
    QWidget *m_pageArea;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_page;
    QPointer<gantrix::MotionAnimation> m_fade;
    QPointer<QWidget> m_crossFade;
    std::optional<gantrix::Anim> m_pageAnimation;
    QWidget *m_bar;
    gantrix::StepDots *m_dots;
    gantrix::PillButton *m_back;
    gantrix::PillButton *m_main;
    QTimer *m_refresh;
    QPointer<QWidget> m_window;
};

} // namespace brantle
