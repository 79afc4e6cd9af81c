// The notice that another program took web links, offering to make this program the default again.
#include "Brantle/notices/LostDefaultView.h"

#include <initializer_list>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/KeyCodes.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "Platform/KeyAdapter.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

constexpr int iconSide = 40;

using platform::qs;

} // namespace

LostDefaultView::LostDefaultView(BrantleModel &model, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_close(std::move(close))
    , m_title(new gantrix::InkLabel({}, gantrix::Font::system15Semibold(), gantrix::Ink::primary()))
    , m_detail(new gantrix::InkLabel({}, gantrix::Font::plain13(), gantrix::Ink::secondary()))
    , m_dontSayAgain(new QCheckBox(qs(Words::dontSayAgain())))
    , m_notNow(new gantrix::PillButton(qs(Words::notNow()), false, false))
    , m_askAgain(new gantrix::PillButton(qs(Words::askAgain()), true, false))
{
    // drawn in the application's accent, as its other windows are
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));
    setFixedWidth(viewWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 38, 24, 24);
    column->setSpacing(16);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *icon = new QLabel;
    icon->setFixedSize(iconSide, iconSide);
    const QIcon own =
        QApplication::windowIcon().isNull() ? model.catalog().icon(model.selfID()) : QApplication::windowIcon();
    icon->setPixmap(own.pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    gantrix::AccessibleMark::hide(icon);
    head->addWidget(icon, 0, Qt::AlignVCenter);
    for (QLabel *label : std::initializer_list<QLabel *>{m_title, m_detail}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
    }
    head->addWidget(m_title, 1);
    column->addLayout(head);
    column->addWidget(m_detail);

    auto *actions = new QHBoxLayout;
    m_dontSayAgain->setFont(gantrix::Font::plain11_5());
    // the platform's tick, its label in the window's ink
    gantrix::followInk(m_dontSayAgain, gantrix::Ink::primary());
    actions->addWidget(m_dontSayAgain);
    actions->addStretch(1);
    actions->addWidget(m_notNow);
    actions->addWidget(m_askAgain);
    column->addLayout(actions);

    // ticking takes effect at once, whichever button then closes the window
    connect(m_dontSayAgain, &QCheckBox::toggled, this, [this](bool ticked) {
        if (m_model && m_model->settings().noticeLostDefault == ticked) {
            m_model->editSettings([ticked](BrantleSettings &settings) {
                settings.noticeLostDefault = !ticked;
            });
        }
    });
    connect(m_notNow, &QAbstractButton::clicked, this, &LostDefaultView::dismiss);
    connect(m_askAgain, &QAbstractButton::clicked, this, &LostDefaultView::askAgain);
    // Return where the keys are on no button is the default action
    gantrix::KeyPolicy::setDefault(m_askAgain);

    // the window keeps its content between showings: the texts follow the model
    model.subscribe(&BrantleModel::statusChanged, this, [this](const DefaultStatus &status) {
        if (!m_model) {
            return;
        }
        m_title->setText(qs(title(status, m_model->choices().names())));
        showDetail({});
        if (m_asking && status.isBrantle()) {
            m_asking = false;
            dismiss();
        }
    });
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &settings) {
        const QSignalBlocker quiet(m_dontSayAgain);
        m_dontSayAgain->setChecked(!settings.noticeLostDefault);
    });
}

LostDefaultView::~LostDefaultView() = default;

std::string LostDefaultView::title(const DefaultStatus &status, const Words::Names &names)
{
    const auto other = status.other();
    return Words::lostTitle(other ? names.app(*other) : Words::anotherApp());
}

void LostDefaultView::askAgain()
{
    if (!m_model) {
        dismiss();
        return;
    }
    // the window closes once the desktop took the change; a change it refused says why here instead
    m_asking = true;
    showDetail({});
    QPointer<LostDefaultView> self(this);
    m_model->role().makeDefault([self](const std::string &reason) {
        if (self) {
            self->m_asking = false;
            self->showDetail(reason);
        }
    });
    if (m_asking && m_model->status().isBrantle()) {
        m_asking = false;
        dismiss();
    }
}

void LostDefaultView::showDetail(const std::string &failure)
{
    if (!m_model) {
        return;
    }
    m_detail->setText(qs(failure.empty() ? Words::lostDetail(m_model->context().product().name) : failure));
    m_detail->setInk(failure.empty() ? gantrix::Ink::secondary() : gantrix::Ink::danger());
    if (isVisible() && window()->accessibleDescription() != message()) {
        window()->setAccessibleDescription(message());
    }
}

QString LostDefaultView::message() const
{
    // the title is no sentence of its own: a stop before the detail keeps a screen reader from running them together
    return m_detail->text().isEmpty() ? m_title->text() : m_title->text() + QStringLiteral(". ") + m_detail->text();
}

void LostDefaultView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    window()->setAccessibleDescription(message());
    if (!gantrix::ViewEnv::of(this).offscreen) {
        gantrix::Announce::postIn(window(), message().toStdString());
    }
}

void LostDefaultView::dismiss() const
{
    if (m_close) {
        m_close();
    }
}

void LostDefaultView::keyPressEvent(QKeyEvent *event)
{
    const auto key = platform::KeyAdapter::fromQKeyEvent(*event);
    // Escape is the cancel action, with no modifier but the keypad's
    if (key && (key->flags & ~platform::EventFlags::numericPad) == 0) {
        if (key->code == KeyCodes::escape) {
            event->accept();
            dismiss();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void LostDefaultView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    gantrix::Backdrop::of(this).paint(painter, QRectF(rect()));
}

} // namespace brantle
