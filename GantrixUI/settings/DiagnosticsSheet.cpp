// DiagnosticsSheet: shows the support report in full to copy or mail, or cancel.
#include "GantrixUI/settings/DiagnosticsSheet.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "GantrixKit/AppContext.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/Diagnostics.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

/// The report's frame: a rounded field in the desktop's text background with its separator colour around the text.
class ReportFrame final : public QWidget
{
protected:
    // Fills a rounded field of radius 6 with the palette's Base colour and strokes a 1-pixel Mid
    // edge inside it; the text view sits 1 pixel in from each side (the inFrame margins), so that
    // edge stays visible around the text.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.fillPath(Look::continuousRoundedRect(area, 6), palette().color(QPalette::Base));
        Look::strokeInside(painter, area, 6, 1, palette().color(QPalette::Mid));
    }
};

} // namespace

DiagnosticsSheet::DiagnosticsSheet(const AppContext &context, QString report, QWidget *parent)
    : FramesDoneDialog(parent)
    , m_context(context)
    , m_text(std::move(report))
    , m_schedule([this](std::chrono::milliseconds delay, std::function<void()> action) {
        // Binding the timer to this dialog drops a pending check-mark reset if the sheet is
        // destroyed first; tests replace this whole schedule through setSchedule.
        QTimer::singleShot(delay, this, std::move(action));
    })
    , m_view(new QPlainTextEdit)
    , m_copyButton(new PillButton(qs(Copy::Diagnostics::copy()), false, false))
    , m_cancelButton(new PillButton(qs(Copy::Diagnostics::cancel()), false, false))
    , m_mailButton(new PillButton(qs(Copy::Diagnostics::openInMail()), true, false))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qs(Copy::Diagnostics::title()));
    setFixedWidth(520);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it and
    // its height follows the wrapped lead text.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // the title-3 size, semibold
    auto *title = new InkLabel(qs(Copy::Diagnostics::title()), Font::system15Semibold(), Ink::primary());
    AccessibleMark::set(title, {QAccessible::Heading});
    // The accessible name repeats the visible title, so assistive tools announce the heading by
    // its words.
    title->setAccessibleName(title->text());
    column->addWidget(title);
    auto *lead = new InkLabel(qs(Copy::Diagnostics::lead()), Font::plain13(), Ink::secondary());
    lead->setWordWrap(true);
    column->addWidget(lead);

    auto *frame = new ReportFrame;
    frame->setFixedSize(480, 300);
    auto *inFrame = new QVBoxLayout(frame);
    inFrame->setContentsMargins(1, 1, 1, 1);
    inFrame->addWidget(m_view);
    // Read-only with selection flags only: the user may select and copy part of the report but not
    // edit it, and copy() and openInMail() use m_text rather than the view's contents.
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    // The scroll bar stays on whether or not the report overflows the 300-pixel frame, so the
    // text's wrap width never changes.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->document()->setDocumentMargin(9);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    m_view->setFont(mono);
    m_view->setPlainText(m_text);
    column->addWidget(frame);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copyButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    // without a support address the mail opens with no recipient
    buttons->addWidget(m_mailButton);
    column->addLayout(buttons);

    // Gives the copy button its starting symbol before any press.
    showCopied(false);
    connect(m_copyButton, &QAbstractButton::clicked, this, &DiagnosticsSheet::copy);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_mailButton, &QAbstractButton::clicked, this, &DiagnosticsSheet::openInMail);
    // Return where the keys are on no button opens the mail; Escape cancels as in every dialog
    KeyPolicy::setDefault(m_mailButton);
    // Sets the view's colours before the first show; event() applies them again on Show and on
    // environment changes.
    restyle();
}

void DiagnosticsSheet::copy()
{
    // With no clipboard from the environment nothing is copied, yet the check mark still shows.
    if (QClipboard *board = ViewEnv::of(this).macCalls->pasteboard()) {
        board->clear();
        board->setText(m_text);
    }
    showCopied(true);
    // each press resets on its own, so the first reset already turns the mark back
    m_schedule(copiedFor, [this] {
        showCopied(false);
    });
}

void DiagnosticsSheet::openInMail()
{
    // The report goes over as UTF-8; mail() opens the link only when the environment provides an
    // open call.
    Diagnostics::mail(m_context, m_text.toStdString(), *ViewEnv::of(this).macCalls);
    // The dialog closes as accepted whether or not a mail was opened.
    accept();
}

void DiagnosticsSheet::showCopied(bool copied)
{
    m_copied = copied;
    m_copyButton->setSymbol(copied ? "checkmark" : "doc.on.doc");
}

void DiagnosticsSheet::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    QPainter painter(this);
    // A vertical gradient from the window's top colour to its bottom colour, resolved against the
    // current colour scheme on each paint.
    QLinearGradient window(0, 0, 0, height());
    window.setColorAt(0, Surface::windowTop().resolve(scheme));
    window.setColorAt(1, Surface::windowBottom().resolve(scheme));
    painter.fillRect(rect(), window);
}

bool DiagnosticsSheet::event(QEvent *event)
{
    // The palette holds fixed colours, so a scheme change needs restyle() to resolve the text ink
    // again.
    if (event->type() == ViewEnv::changeType() || event->type() == QEvent::Show) {
        restyle();
    }
    return FramesDoneDialog::event(event);
}

void DiagnosticsSheet::restyle()
{
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    QPalette palette = m_view->palette();
    // A transparent base and a viewport without auto-fill let ReportFrame's painted field show
    // through behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Ink::primary().resolve(scheme));
    m_view->setPalette(palette);
    m_view->viewport()->setAutoFillBackground(false);
}

} // namespace gantrix
