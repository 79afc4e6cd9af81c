#pragma once

// Small painted forms of the glass pill button, the tick box, the rolling number, the check mark, the pulse dot and
// the busy bar, used by the list and flow pieces until the kit's own glass controls and motion pieces sit beside
// them; each keeps the size, colours and accessible texts those pieces give.
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QWidget>

#include "GantrixKit/ListSelection.h"
#include "GantrixUI/Tokens.h"

namespace gantrix::interim
{

/// A capsule button with a title: prominent ones on the accent gradient, large ones with more padding.
class PillButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillButton)

public:
    PillButton(const QString &title, bool prominent, bool large, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    /// Draws a chevron after the title.
    void setChevron(bool chevron);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_prominent;
    bool m_large;
    bool m_chevron = false;
};

/// The 17 x 17 tick mark of a state; a click runs `toggle` and leaves the state to the host.
class TickBox final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TickBox)

public:
    TickBox(const QString &label, TickState state, QWidget *parent = nullptr);
    TickState state() const { return m_state; }
    QSize sizeHint() const override { return {17, 17}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TickState m_state;
};

/// A number shown as its text (the rolling animation comes with the kit's motion pieces).
class RollingNumber final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RollingNumber)

public:
    RollingNumber(double value, QString text, QFont font, DynamicColor ink, QWidget *parent = nullptr);
    void setInk(DynamicColor ink);
    void set(double value, QString text);
    double value() const { return m_value; }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    QString m_text;
    QFont m_font;
    DynamicColor m_ink;
};

/// The check mark on an accent disc, drawn finished.
class CheckDraw final : public QWidget
{
public:
    explicit CheckDraw(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// An accent dot of a size, drawn still.
class PulseDot final : public QWidget
{
public:
    explicit PulseDot(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// A busy line: the sentence, a bar of the known fraction (or a dashed bar when unknown) and a Stop button.
class BusyBar final : public QWidget
{
public:
    BusyBar(const QString &sentence,
        std::optional<double> value,
        std::function<void()> stop,
        QWidget *parent = nullptr);
};

} // namespace gantrix::interim
