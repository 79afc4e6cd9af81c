// The stop-using sheet: what goes back where, then give everything back and quit.
#include "Brantle/StopUsingSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/BrantleModel.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/AppContext.h"
#include "GantrixUI/Backdrop.h"
#include "GantrixUI/GlassBasics.h"
#include "GantrixUI/InkLabel.h"
#include "GantrixUI/Tokens.h"
#include "GantrixUI/ViewEnv.h"

namespace brantle
{

namespace
{

gantrix::InkLabel *wrapped(const std::string &text, const QFont &font, const gantrix::DynamicColor &ink)
{
    auto *label = new gantrix::InkLabel(QString::fromStdString(text), font, ink);
    label->setWordWrap(true);
    return label;
}

} // namespace

StopUsingSheet::StopUsingSheet(BrantleModel &model, QWidget *parent)
    : QDialog(parent)
    , m_model(&model)
    , m_lines(goesBackLines(model))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromStdString(Words::stopUsing()));
    setFixedWidth(400);
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));
    const std::string &app = model.context().product().name;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addWidget(wrapped(Words::stopUsingAsk(app), gantrix::Font::system15Semibold(), gantrix::Ink::primary()));
    for (const std::string &line : m_lines) {
        column->addWidget(wrapped(line, gantrix::Font::plain13(), gantrix::Ink::secondary()));
    }
    column->addWidget(wrapped(Words::stopUsingLine(app), gantrix::Font::plain13(), gantrix::Ink::secondary()));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new gantrix::PillButton(QString::fromStdString(Words::cancel()), false, false);
    m_stop = new gantrix::PillButton(QString::fromStdString(Words::stopUsingButton()), true, false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_stop);
    column->addLayout(buttons);

    // Escape rejects the dialog by itself; Return runs the prominent button (keyPressEvent)
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_stop, &QAbstractButton::clicked, this, &QDialog::accept);
    m_stop->setFocus();
    connect(this, &QDialog::accepted, this, [this] {
        // the sheet is gone before the give-backs start
        QPointer<BrantleModel> model = m_model;
        QMetaObject::invokeMethod(
            model.data(),
            [model] {
                if (model) {
                    model->stopUsing();
                }
            },
            Qt::QueuedConnection);
    });
}

std::vector<std::string> StopUsingSheet::goesBackLines(const BrantleModel &model)
{
    std::vector<std::string> lines;
    for (const LinkKind &kind : model.kindsHeld()) {
        lines.push_back(Words::goesBackTo(Words::kind(kind), model.giveBackName(kind)));
    }
    return lines;
}

void StopUsingSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::Backdrop::of(this).paint(painter, rect());
}

void StopUsingSheet::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        m_stop->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace brantle
