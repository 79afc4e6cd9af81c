// Glass date and colour controls: DateField, GlassDatePicker, ColorLink and GlassColorWell.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QDateTimeEdit>
#include <QMetaObject>

#include "GantrixKit/Date.h"
#include "GantrixUI/foundation/Binding.h"

class QColorDialog;

namespace gantrix
{

/// The date (or date and time) text field inside a glass date picker: no buttons, no frame, no background.
/// Only the user's own edits are written to the selection.
class DateField final : public QDateTimeEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateField)

public:
    /// The target of the field's edits.
    struct Coordinator {
        std::function<void(Date)> picked = [](Date) {};
        /// The field's edit: hands its date to `picked`.
        void changed(const DateField &sender) const;
    };

    explicit DateField(QWidget *parent = nullptr);

    /// Brings the field in line with the host: renews `picked`, shows the hour and minute when `time` is set,
    /// sets the earliest date and shows the selection when it differs from the field's date.
    void updateView(const std::string &title, const Binding<Date> &selection, std::optional<Date> earliest, bool time);

    /// The date shown now.
    Date date() const;
    const Coordinator &coordinator() const { return m_coordinator; }

private:
    Coordinator m_coordinator;
    bool m_setting = false;
};

/// A compact date field in a rounded glass frame, 8 of padding on each side and at least 28 high.
class GlassDatePicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassDatePicker)

public:
    GlassDatePicker(std::string title,
        Binding<Date> selection,
        std::optional<Date> earliest,
        bool time,
        QWidget *parent = nullptr);

    /// Takes new inputs (the host's state changed).
    void apply(std::string title, Binding<Date> selection, std::optional<Date> earliest, bool time);
    DateField *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DateField *m_field;
};

/// Ties one colour well to the process's one colour panel: the link that opened the panel last gets its changes,
/// every other link ignores them.
class ColorLink final : public std::enable_shared_from_this<ColorLink>
{
public:
    ColorLink() = default;
    ~ColorLink();
    ColorLink(const ColorLink &) = delete;
    ColorLink &operator=(const ColorLink &) = delete;

    /// The link that opened the panel most recently, while it lives.
    static std::shared_ptr<ColorLink> current();
    /// The shared colour panel, made on first use.
    static QColorDialog &panel();

    /// Makes this link current with `receiver`, sets the panel's opacity control and colour, listens to the panel
    /// (once) and brings it to the front.
    void open(const QColor &color, bool supportsOpacity, std::function<void(const QColor &)> receiver);
    /// A colour change of the panel: to `picked` while this link is current.
    void changed();
    /// Stops listening; no longer current.
    void stop();

    bool isListening() const { return static_cast<bool>(m_token); }

private:
    std::function<void(const QColor &)> m_picked;
    QMetaObject::Connection m_token;
};

/// A round swatch of the selected colour in a glass capsule; a click opens the colour panel for it.
class GlassColorWell final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassColorWell)

public:
    GlassColorWell(std::string title, Binding<QColor> selection, bool supportsOpacity, QWidget *parent = nullptr);
    ~GlassColorWell() override;

    const std::shared_ptr<ColorLink> &link() const { return m_link; }
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Binding<QColor> m_selection;
    bool m_supportsOpacity;
    std::shared_ptr<ColorLink> m_link = std::make_shared<ColorLink>();
};

} // namespace gantrix
