// A read-only text interface over one line of text: how a control's value (a chosen item, a key combination) reaches
// assistive technology on the Linux accessibility bus, which reads values as text.
#pragma once

#include <QAccessibleInterface>
#include <QString>

namespace gantrix
{

/// Answers the text questions of assistive technology from `valueText()`: no caret, no selection, nothing editable.
class ValueTextInterface : public QAccessibleTextInterface
{
public:
    /// The whole text read out.
    virtual QString valueText() const = 0;

    void selection(int, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override { return static_cast<int>(valueText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override;
};

} // namespace gantrix
