#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QPushButton>
#include <QWidget>

class QLabel;

namespace gantrix
{

/// Plain forms of the kit's pill button and empty state for the task-flow pieces; the glass forms replace them
/// where the glass controls are in the kit.
namespace StandIn
{

/// A capsule push button in the card colours with a 12-pixel medium title.
class PillButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillButton)

public:
    explicit PillButton(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// A symbol, a heading, a line and an optional button, centred in a column.
class EmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyState)

public:
    using Action = std::optional<std::pair<std::string, std::function<void()>>>;

    EmptyState(std::string symbol, const std::string &title, const std::string &line, Action action, QWidget *parent);

    void setLine(const std::string &line);
    QString line() const;
    QString title() const;
    /// The action's button, none without an action.
    QPushButton *button() const { return m_button; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
    QLabel *m_title = nullptr;
    QLabel *m_line = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace StandIn
} // namespace gantrix
