// Glass date fields and colour wells, and the link that shares the one colour panel.
#include "GantrixUI/controls/DateColorFields.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix
{

namespace
{

QDateTime toQt(Date date)
{
    // Converts through milliseconds since the epoch; duration_cast truncates, so finer precision
    // is lost.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

Date fromQt(const QDateTime &date)
{
    return Date(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

// One weak pointer for the process, to the link whose well last opened the panel. A destroyed link
// simply stops being current.
std::weak_ptr<ColorLink> &currentLink()
{
    static std::weak_ptr<ColorLink> link;
    return link;
}

} // namespace

void DateField::Coordinator::changed(const DateField &sender) const
{
    // `picked` is the handler updateView installs; it writes the host's binding.
    picked(sender.date());
}

DateField::DateField(QWidget *parent)
    : QDateTimeEdit(parent)
{
    // A bare text field with no arrows, popup or frame, and a transparent background so the
    // picker's glass box shows through.
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setCalendarPopup(false);
    setFrame(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QDateTimeEdit { background: transparent; border: none; }"));
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    setTimeSpec(Qt::LocalTime);
    followInk(this, Ink::primary());
    followInk(lineEdit(), Ink::primary());
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // only the user's edits go back to the host
        if (!m_setting) {
            m_coordinator.changed(*this);
        }
    });
}

Date DateField::date() const
{
    return fromQt(dateTime());
}

void DateField::updateView(const std::string &title,
    const Binding<Date> &selection,
    std::optional<Date> earliest,
    bool time)
{
    m_setting = true;
    // Rebuilt on every update, so edits reach the latest binding.
    m_coordinator.picked = [selection](Date date) {
        selection.set(date);
    };
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (time) {
        // hours and minutes only, as the field edits them
        QString clock = locale.timeFormat(QLocale::ShortFormat);
        // Removes seconds from the locale's short time, so "HH:mm:ss" becomes "HH:mm".
        clock.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
        format += QLatin1Char(' ') + clock;
    }
    if (displayFormat() != format) {
        setDisplayFormat(format);
    }
    const Date bound = selection.get();
    // a bound date before the earliest one is shown as it is, never corrected here
    if (earliest) {
        // The min keeps the bound date reachable: with earliest 5 March and bound 1 March, the
        // minimum becomes 1 March, so the field shows 1 March unclamped.
        setMinimumDateTime(toQt(std::min(*earliest, bound)));
    } else {
        clearMinimumDateTime();
    }
    // Compared in milliseconds; setDateTime emits dateTimeChanged, which m_setting mutes.
    if (date() != bound) {
        setDateTime(toQt(bound));
    }
    setAccessibleName(QString::fromStdString(title));
    m_setting = false;
}

GlassDatePicker::GlassDatePicker(std::string title,
    Binding<Date> selection,
    std::optional<Date> earliest,
    bool time,
    QWidget *parent)
    : QWidget(parent)
    , m_field(new DateField)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The constructor and later updates share apply().
    apply(std::move(title), std::move(selection), earliest, time);
}

void GlassDatePicker::apply(std::string title, Binding<Date> selection, std::optional<Date> earliest, bool time)
{
    setAccessibleName(QString::fromStdString(title));
    m_field->updateView(title, selection, earliest, time);
    // Refitted to the hint after the format may have changed, so the box wraps the text.
    m_field->setFixedWidth(m_field->sizeHint().width());
}

void GlassDatePicker::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.fillPath(Look::continuousRoundedRect(box, 8), Surface::subtle().resolve(env.colorScheme));
    Look::strokeInside(painter, box, 8, 1, Surface::raised().resolve(env.colorScheme));
}

ColorLink::~ColorLink()
{
    // Drops the panel connection, since the shared dialog outlives every link.
    QObject::disconnect(m_token);
}

std::shared_ptr<ColorLink> ColorLink::current()
{
    return currentLink().lock();
}

QColorDialog &ColorLink::panel()
{
    // One dialog for the process, made on first use and never deleted; closing it only hides it.
    static QColorDialog *shared = [] {
        auto *dialog = new QColorDialog;
        // the desktop's own dialog would not report every change while it is open
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        dialog->setOption(QColorDialog::NoButtons);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // brought to the front without taking the focus from the window of the well
        dialog->setAttribute(Qt::WA_ShowWithoutActivating);
        return dialog;
    }();
    return *shared;
}

void ColorLink::open(const QColor &color, bool supportsOpacity, std::function<void(const QColor &)> receiver)
{
    // Makes this link current. Links opened earlier keep their connection, but changed() ignores
    // them because they are not current.
    currentLink() = weak_from_this();
    m_picked = std::move(receiver);
    QColorDialog &shared = panel();
    shared.setOption(QColorDialog::ShowAlphaChannel, supportsOpacity);
    // Connects once per link; stop() clears the token, so a later open connects again.
    if (!m_token) {
        m_token = QObject::connect(&shared, &QColorDialog::currentColorChanged, [weak = weak_from_this()] {
            if (const std::shared_ptr<ColorLink> link = weak.lock()) {
                link->changed();
            }
        });
    }
    {
        // setting the colour is not a change the user made
        const QSignalBlocker quiet(&shared);
        shared.setCurrentColor(color);
    }
    shared.show();
    shared.raise();
}

void ColorLink::changed()
{
    // Only the current link with a receiver passes the colour on.
    if (current().get() == this && m_picked) {
        m_picked(panel().currentColor());
    }
}

void ColorLink::stop()
{
    if (m_token) {
        QObject::disconnect(m_token);
        m_token = {};
    }
    // Clears the current link only when it is this one, so stopping an older well does not cut off
    // a newer one.
    if (current().get() == this) {
        currentLink().reset();
    }
}

GlassColorWell::GlassColorWell(std::string title, Binding<QColor> selection, bool supportsOpacity, QWidget *parent)
    : QAbstractButton(parent)
    , m_selection(std::move(selection))
    , m_supportsOpacity(supportsOpacity)
{
    setAccessibleName(QString::fromStdString(title));
    setFixedSize(26, 26);
    setFocusPolicy(Qt::StrongFocus);
    // Each click reopens the panel on the bound colour. Panel changes then write the binding and
    // repaint the swatch.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_link->open(m_selection.get(), m_supportsOpacity, [this](const QColor &color) {
            m_selection.set(color);
            update();
        });
    });
}

GlassColorWell::~GlassColorWell()
{
    // Stops the link so the shared panel no longer calls back into this well.
    m_link->stop();
}

void GlassColorWell::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // a minimised window keeps its wells; only leaving the screen ends the link
    if (!event->spontaneous()) {
        m_link->stop();
    }
}

void GlassColorWell::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QPainterPath capsule = Look::capsule(box);
    painter.fillPath(capsule, Surface::subtle().resolve(env.colorScheme));
    painter.strokePath(Look::capsule(box.adjusted(0.5, 0.5, -0.5, -0.5)),
        QPen(Surface::raised().resolve(env.colorScheme), 1));
    // An 18-pixel circle inset 4 on each side of the 26 box, filled with the bound colour, alpha
    // included.
    const QRectF swatch(4, 4, 18, 18);
    QPainterPath circle;
    circle.addEllipse(swatch);
    painter.fillPath(circle, m_selection.get());
    // A white rim at 89 of 255 alpha sets the swatch off from the track.
    painter.setPen(QPen(QColor(255, 255, 255, 89), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(swatch.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        // The focus ring is a 2-pixel accent capsule inset 1.
        painter.strokePath(Look::capsule(box.adjusted(1, 1, -1, -1)), QPen(env.accent.top.resolve(env.colorScheme), 2));
    }
}

} // namespace gantrix
