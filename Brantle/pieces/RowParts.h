// Small row parts: a middle-elided line of text in a kit ink and SymbolMark, a kit symbol in an ink.
#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"

namespace brantle
{

/// One line of plain text in a kit ink that never asks for more width than it gets: what does not fit is cut out of
/// its middle (so both ends of a path, an id or a host stay readable) unless `mode` says otherwise.
gantrix::InkLabel *
elidedLine(const QString &text, const QFont &font, gantrix::DynamicColor ink, Qt::TextElideMode mode = Qt::ElideMiddle);

/// A kit symbol drawn square in a kit ink (the accent's ink when none is given), resolved for the tree's appearance
/// at every paint; hidden from assistive technology.
class SymbolMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolMark)

public:
    SymbolMark(std::string symbol, int size, std::optional<gantrix::DynamicColor> ink, QWidget *parent = nullptr);

    const std::string &symbol() const { return m_symbol; }
    void setSymbol(std::string symbol);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
    std::optional<gantrix::DynamicColor> m_ink;
};

} // namespace brantle
