#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

namespace gantrix
{
class PillButton;
}

namespace brantle
{

class BrantleModel;

/// The question before stopping: what each kind of link this application holds goes back to; Cancel (Escape)
/// changes nothing, Stop Using (Return) closes the sheet, then gives every kind back, removes the login item and
/// quits.
class StopUsingSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopUsingSheet)

public:
    /// A sheet over `parent`'s window (window-modal), 400 wide.
    explicit StopUsingSheet(BrantleModel &model, QWidget *parent = nullptr);

    /// One line per kind held, web first: "<kind> go back to <app>."
    static std::vector<std::string> goesBackLines(const BrantleModel &model);
    /// The lines shown.
    const std::vector<std::string> &lines() const { return m_lines; }
    gantrix::PillButton &cancelButton() const { return *m_cancel; }
    gantrix::PillButton &stopButton() const { return *m_stop; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<BrantleModel> m_model;
    std::vector<std::string> m_lines;
    gantrix::PillButton *m_cancel = nullptr;
    gantrix::PillButton *m_stop = nullptr;
};

} // namespace brantle
