// KeyCap: a key's name drawn as a small keyboard key.
#pragma once

#include <QWidget>

namespace gantrix
{

/// A key's name or glyph ("Esc", "Ctrl+R") drawn the way the key looks on a keyboard: one line of small rounded
/// text on a 20-point key with a darker lower edge.
class KeyCap final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyCap)

public:
    explicit KeyCap(QString text, QWidget *parent = nullptr);
    ~KeyCap() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);

    /// At least 20 x 20: the text's width plus 5 on each side.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// The font the text is drawn in.
    static QFont font();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace gantrix
