// InkLabel and the helper that keep a text in a kit ink colour for the current appearance.
#pragma once

#include <optional>

#include <QLabel>

#include "GantrixUI/foundation/Tokens.h"

namespace gantrix
{

/// Keeps a widget's text in one of the kit's ink colours (or the accent's ink when none is given) for the
/// appearance of the tree it is shown in, checked again whenever it is polished, shown, moved to another parent,
/// told of a settings change, or painted.
void followInk(QWidget *widget, std::optional<DynamicColor> ink, double opacity = 1);

/// A text in one of the kit's ink colours, resolved for the appearance of the tree it is shown in.
class InkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InkLabel)

public:
    InkLabel(const QString &text, const QFont &font, DynamicColor ink, QWidget *parent = nullptr);
    /// A new colour, drawn at `opacity`.
    void setInk(DynamicColor ink, double opacity = 1);
    /// Whether the text dims while the label is disabled (the default); off where its row dims as a whole.
    void setDimmedWhenDisabled(bool dimmed);
    /// Keeps the text on one line, cut where `mode` says (its end, or its middle so both ends of a path stay
    /// readable) when it does not fit; the label then never asks for more width.
    void setElided(bool elided, Qt::TextElideMode mode = Qt::ElideRight);
    /// Sets the one-line text's digits in cells of one width, so numbers line up and keep their width as they change.
    void setEvenDigits(bool even);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_elided = false;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    bool m_evenDigits = false;
};

} // namespace gantrix
