// LostDefaultView: the notice that another program took web links, offering to take them back.
#pragma once

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixUI/foundation/InkLabel.h"

class QCheckBox;
class QLabel;

namespace gantrix
{
class PillButton;
}

namespace brantle
{

class BrantleModel;

/// The notice that another program took over web links: it names that program, offers to make this program the
/// default browser again (Return) or to let it be (Escape), and to stop such notices.
class LostDefaultView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LostDefaultView)

public:
    static constexpr int viewWidth = 460;

    /// `close` closes the notice's window.
    LostDefaultView(BrantleModel &model, std::function<void()> close, QWidget *parent = nullptr);
    ~LostDefaultView() override;

    /// "<other program> took over web links", or "Another app took over web links" when no other program holds them.
    static std::string title(const DefaultStatus &status, const Words::Names &names);

    /// Makes this program the default browser again and closes once it is; a refused change says why in the
    /// window, which stays open.
    void askAgain();

    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    /// Ticked while the notice is off in the settings.
    QCheckBox *dontSayAgain() const { return m_dontSayAgain; }
    gantrix::PillButton *notNowButton() const { return m_notNow; }
    gantrix::PillButton *askAgainButton() const { return m_askAgain; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    /// The message becomes the window's description and is spoken as the window opens.
    void showEvent(QShowEvent *event) override;

private:
    void dismiss() const;
    /// The title and the detail, as one sentence to read out.
    QString message() const;
    void showDetail(const std::string &failure);

    QPointer<BrantleModel> m_model;
    std::function<void()> m_close;
    QLabel *m_title;
    gantrix::InkLabel *m_detail;
    QCheckBox *m_dontSayAgain;
    gantrix::PillButton *m_notNow;
    gantrix::PillButton *m_askAgain;
    bool m_asking = false;
};

} // namespace brantle
