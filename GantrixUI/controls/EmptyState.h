// EmptyState: the centred placeholder of an empty list or drop area, with an optional button.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace gantrix
{

/// The centred placeholder of an empty list or drop area: a symbol on an accent tile with a soft glow, a heading,
/// an explanatory line and an optional pill button.
class EmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyState)

public:
    struct Action {
        QString title;
        std::function<void()> run;
    };

    EmptyState(std::string symbol,
        QString title,
        QString line,
        std::optional<Action> action,
        bool prominent,
        QWidget *parent = nullptr);
    ~EmptyState() override;

    QLabel *titleLabel() const { return m_title; }
    QLabel *lineLabel() const { return m_line; }
    /// Shows another explanatory line.
    void setLine(const QString &line);
    /// The button; none without an action.
    QAbstractButton *actionButton() const { return m_button; }
    /// The illustration's 96-point frame.
    QRectF illustrationRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyColors();
    /// The height the parts need at `width`, placing them there when `place`;
    double layoutParts(int width, bool place) const;

    std::string m_symbol;
    QLabel *m_title = nullptr;
    QLabel *m_line = nullptr;
    QAbstractButton *m_button = nullptr;
};

} // namespace gantrix
