// GlassField: a single-line glass text entry with a leading symbol and a clear button.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "GantrixUI/foundation/Binding.h"

class QAbstractButton;
class QLineEdit;

namespace gantrix
{

/// A single-line text entry in the glass look: an optional leading symbol, a clear button while it holds text and
/// an accent ring while focused. The text is the host's binding; Return runs `onSubmit`.
class GlassField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassField)

public:
    enum class Kind {
        plain,
        secure,
        monospaced,
    };

    GlassField(QString prompt,
        Binding<QString> text,
        std::optional<std::string> symbol,
        Kind kind,
        std::function<void()> onSubmit,
        QWidget *parent = nullptr);
    /// A field whose focus follows the host's flag (and sets it when the user moves focus).
    GlassField(QString prompt,
        Binding<QString> text,
        std::optional<std::string> symbol,
        Kind kind,
        Binding<bool> focus,
        std::function<void()> onSubmit,
        QWidget *parent = nullptr);
    /// A plain field without a symbol, told to assistive technology by `label` rather than by its prompt.
    GlassField(QString prompt,
        Binding<QString> text,
        QString label,
        std::function<void()> onSubmit,
        QWidget *parent = nullptr);
    ~GlassField() override;

    const QString &prompt() const { return m_prompt; }
    Kind kind() const { return m_kind; }
    const std::optional<std::string> &symbol() const { return m_symbol; }
    /// The focus the ring shows: the host's flag when given, else the entry's own focus.
    bool isFocused() const;
    /// Re-reads the text (and the host's focus flag) after the host changed them.
    void refresh();

    QLineEdit *entry() const { return m_entry; }
    QAbstractButton *clearButton() const { return m_clear; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GlassField(QString prompt,
        Binding<QString> text,
        std::optional<std::string> symbol,
        Kind kind,
        std::optional<Binding<bool>> focus,
        std::optional<QString> label,
        std::function<void()> onSubmit,
        QWidget *parent);

    void applyLook();
    void layoutParts();

    QString m_prompt;
    Binding<QString> m_text;
    std::optional<std::string> m_symbol;
    Kind m_kind;
    std::optional<Binding<bool>> m_focus;
    std::optional<QString> m_label;
    std::function<void()> m_onSubmit;
    QLineEdit *m_entry = nullptr;
    QAbstractButton *m_clear = nullptr;
};

} // namespace gantrix
