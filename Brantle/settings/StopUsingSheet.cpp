// The stop-using sheet: what goes back where, then give everything back and quit.
#include "Brantle/settings/StopUsingSheet.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsSentences.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/SheetSize.h"

namespace brantle
{

namespace
{

constexpr int sheetWidth = 400;

gantrix::InkLabel *wrapped(const std::string &text, const QFont &font, const gantrix::DynamicColor &ink)
{
    auto *label = new gantrix::InkLabel(QString::fromStdString(text), font, ink);
    label->setWordWrap(true);
    return label;
}

} // namespace

StopUsingSheet::StopUsingSheet(BrantleModel &model, QWidget *parent)
    : FramesDoneDialog(parent)
    , m_model(&model)
    , m_lines(goesBackLines(model))
{
    setWindowModality(Qt::WindowModal);
    // a window of its own, titled as its button reads without the ellipsis
    setWindowTitle(QString::fromStdString(Words::stopUsingButton()));
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));
    const std::string &app = model.context().product().name;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    m_column = column;
    m_heading = wrapped(Words::stopUsingAsk(app), gantrix::Font::system15Semibold(), gantrix::Ink::primary());
    column->addWidget(m_heading);
    for (const std::string &line : m_lines) {
        m_lineLabels.push_back(wrapped(line, gantrix::Font::plain13(), gantrix::Ink::secondary()));
        column->addWidget(m_lineLabels.back());
    }
    m_line = wrapped(Words::stopUsingLine(app), gantrix::Font::plain13(), gantrix::Ink::secondary());
    column->addWidget(m_line);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new gantrix::PillButton(QString::fromStdString(Words::cancel()), false, false);
    m_stop = new gantrix::PillButton(QString::fromStdString(Words::stopUsingButton()), true, false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_stop);
    column->addLayout(buttons);

    // Escape rejects the dialog by itself; Return where the keys are on no button runs the prominent one
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_stop, &QAbstractButton::clicked, this, &StopUsingSheet::stop);
    gantrix::KeyPolicy::setDefault(m_stop);
    m_stop->setFocus();
    gantrix::SheetSize::keep(this, sheetWidth);
}

void StopUsingSheet::stop()
{
    if (m_finished) {
        accept();
        return;
    }
    if (m_stopping || !m_model) {
        return;
    }
    m_stopping = true;
    m_cancel->hide();
    QPointer<StopUsingSheet> sheet(this);
    QPointer<BrantleModel> model = m_model;
    // after the click has been handled: the give-backs answer later, one after another
    QMetaObject::invokeMethod(
        model.data(),
        [model, sheet] {
            if (!model) {
                return;
            }
            model->role().stopUsing([model, sheet](std::vector<GiveBackResult> results) {
                // the widget stops saying "On" for a program that has let every link go
                if (model) {
                    model->widget().stoppedUsing();
                }
                if (sheet) {
                    Q_EMIT sheet->stopped();
                }
                const bool failed = std::any_of(results.begin(), results.end(), [](const GiveBackResult &result) {
                    return !result.failure.empty();
                });
                if (!failed || !sheet || !sheet->isVisible()) {
                    // every kind went back (or nobody is left to tell what stayed): done, the program goes at once
                    if (sheet && sheet->isVisible()) {
                        sheet->accept();
                    }
                    if (model) {
                        model->desktop().mac.quit();
                    }
                    return;
                }
                // a kind that stayed is told where the user asked: the sheet keeps its list until closed
                sheet->showResults(results);
            });
        },
        Qt::QueuedConnection);
}

std::vector<std::string> StopUsingSheet::resultLines(const BrantleModel &model,
    const std::vector<GiveBackResult> &results)
{
    std::vector<std::string> lines;
    for (const GiveBackResult &result : results) {
        const std::string kind = Words::kind(result.kind);
        if (!result.failure.empty()) {
            lines.push_back(Words::stayWith(kind, model.context().product().name, result.failure));
        } else if (result.handler) {
            lines.push_back(Words::wentBackTo(kind, model.choices().names().app(*result.handler)));
        } else {
            lines.push_back(Words::leftToTheDesktop(kind));
        }
    }
    return lines;
}

void StopUsingSheet::showResults(const std::vector<GiveBackResult> &results)
{
    if (!m_model) {
        return;
    }
    m_lines = resultLines(*m_model, results);
    for (QLabel *label : m_lineLabels) {
        label->hide();
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i < m_lineLabels.size()) {
            m_lineLabels[i]->setText(QString::fromStdString(m_lines[i]));
            m_lineLabels[i]->show();
        } else {
            auto *label = wrapped(m_lines[i], gantrix::Font::plain13(), gantrix::Ink::secondary());
            m_column->insertWidget(static_cast<int>(1 + i), label);
            m_lineLabels.push_back(label);
        }
    }
    m_finished = true;
    // the question has been answered: some links stayed, so the program did not stop; the lines say which
    const std::string &app = m_model->context().product().name;
    m_heading->setText(QString::fromStdString(Words::stopUsingStayed(app)));
    m_line->setText(QString::fromStdString(Words::stopUsingStillRuns(app)));
    m_stop->setText(QString::fromStdString(Words::quit(app)));
}

QString StopUsingSheet::heading() const
{
    return m_heading->text();
}

QString StopUsingSheet::line() const
{
    return m_line->text();
}

std::vector<std::string> StopUsingSheet::goesBackLines(const BrantleModel &model)
{
    std::vector<std::string> lines;
    for (const LinkKind &kind : model.role().kindsHeld()) {
        // a kind no other application opens is not sent to one: the line says what giving it back will do
        lines.push_back(model.role().hasGiveBackTarget(kind)
                ? Words::goesBackTo(Words::kind(kind), model.role().giveBackName(kind))
                : Words::leftToTheDesktop(Words::kind(kind)));
    }
    return lines;
}

void StopUsingSheet::done(int result)
{
    // the results read, closing the sheet by any way ends by quitting (closed earlier, the results quit once they come)
    const bool quit = m_finished && m_model;
    QPointer<BrantleModel> model = m_model;
    FramesDoneDialog::done(result);
    if (quit && model) {
        model->desktop().mac.quit();
    }
}

void StopUsingSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::Backdrop::of(this).paint(painter, rect());
}

} // namespace brantle
