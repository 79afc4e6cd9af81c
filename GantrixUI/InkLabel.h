#pragma once

#include <QLabel>

#include "GantrixUI/Tokens.h"

namespace gantrix
{

/// A text in one of the kit's ink colours, resolved for the appearance of the tree it is shown in.
class InkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InkLabel)

public:
    InkLabel(const QString &text, const QFont &font, DynamicColor ink, QWidget *parent = nullptr);
    /// A new colour, drawn at `opacity`.
    void setInk(DynamicColor ink, double opacity = 1);
    /// Keeps the text on one line, cut at its end when it does not fit (the label then never asks for more width).
    void setElided(bool elided);
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    DynamicColor m_ink;
    double m_opacity = 1;
    bool m_elided = false;
};

/// Gives `widget`'s text the ink colour of its tree's appearance (for widgets the kit does not paint itself).
void applyInk(QWidget *widget, const DynamicColor &ink, double opacity = 1);

} // namespace gantrix
