// Banner: a note on a small glass card, led by a symbol in the accent's ink.
#pragma once

#include <string>

#include <QWidget>

class QLabel;

namespace brantle
{

/// A note on a glass card (radius 10, 12 all round): a symbol in the accent's ink, then text in the small size that
/// wraps onto as many lines as it needs.
class Banner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Banner)

public:
    explicit Banner(std::string symbol, QWidget *parent = nullptr);
    void setText(const QString &text);
    QLabel *textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};

} // namespace brantle
