// BusyBar: a progress row with its sentence, a filled or moving bar and an optional Stop button.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace gantrix
{

/// One row of progress: a sentence, a bar (filled to `value`, or moving dashes while the amount is unknown) and
/// a Stop button when the caller can stop the work. At least 36 high.
class BusyBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyBar)

public:
    BusyBar(const std::string &sentence,
        std::optional<double> value,
        std::function<void()> stop,
        QWidget *parent = nullptr);

    const std::optional<double> &value() const { return m_value; }
    /// True when the bar moves because the amount is unknown.
    bool isIndeterminate() const { return !m_value.has_value(); }
    /// The bar itself (a progress bar to assistive technology, or the hidden dashes).
    QWidget *bar() const { return m_bar; }
    /// The Stop button, none without a stop action.
    QAbstractButton *stopButton() const { return m_stop; }

private:
    std::optional<double> m_value;
    QWidget *m_bar = nullptr;
    QAbstractButton *m_stop = nullptr;
};

} // namespace gantrix
