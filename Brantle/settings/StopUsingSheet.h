// StopUsingSheet: the question before stopping, giving every held kind of link back and quitting.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "Brantle/model/DefaultRole.h"
#include "GantrixUI/foundation/FramesDoneDialog.h"

class QLabel;
class QVBoxLayout;

namespace gantrix
{
class PillButton;
}

namespace brantle
{

class BrantleModel;

/// The question before stopping: what each kind of link this application holds goes back to; Cancel (Escape)
/// changes nothing, Stop Using (Return) gives every kind back and removes the login item, then closes and quits at
/// once. When a kind could not be given back it stays open and shows where each kind went; closing it then, by any
/// way, quits.
class StopUsingSheet final : public gantrix::FramesDoneDialog<QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopUsingSheet)

public:
    /// A sheet over `parent`'s window (window-modal), 400 wide.
    explicit StopUsingSheet(BrantleModel &model, QWidget *parent = nullptr);

    /// One line per kind held, web first: "<kind> go back to <app>.", or "... left to the system's own choice." when
    /// no other application opens the kind.
    static std::vector<std::string> goesBackLines(const BrantleModel &model);
    /// One line per result: "<kind> went back to <app>.", "... left to the system's own choice." or "... stay with".
    static std::vector<std::string> resultLines(const BrantleModel &model, const std::vector<GiveBackResult> &results);
    /// The lines shown: the kinds held, then the results once give-backs that failed ended.
    const std::vector<std::string> &lines() const { return m_lines; }
    /// True once the results of give-backs that failed are shown.
    bool finished() const { return m_finished; }
    /// The heading: the question, then once finished that some links stayed.
    QString heading() const;
    /// The line under the kinds: what stopping does, then once finished that the program still runs.
    QString line() const;
    gantrix::PillButton &cancelButton() const { return *m_cancel; }
    gantrix::PillButton &stopButton() const { return *m_stop; }

    /// Closing the sheet once Stop Using was pressed (its button, Escape, the window's close) quits: stopping ends by
    /// quitting, also when some kinds stayed.
    void done(int result) override;

Q_SIGNALS:
    /// The give-backs ended and opening at login is switched off; the program quits next, unless a kind stayed and
    /// the results show.
    void stopped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void stop();
    void showResults(const std::vector<GiveBackResult> &results);

    QPointer<BrantleModel> m_model;
    std::vector<std::string> m_lines;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_line = nullptr;
    std::vector<QLabel *> m_lineLabels;
    bool m_stopping = false;
    bool m_finished = false;
    gantrix::PillButton *m_cancel = nullptr;
    gantrix::PillButton *m_stop = nullptr;
};

} // namespace brantle
