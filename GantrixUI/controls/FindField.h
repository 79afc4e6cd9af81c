// FindField, the search field above a list, with find requests and the nothing-matches state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace gantrix
{

class GlassField;

/// A two-way focus binding: read the focus, set it.
struct FocusBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;

    /// The keyboard focus of `widget` itself.
    static FocusBinding of(QWidget *widget);
};

/// The window a find field lives in; none before it is in one, or after it left or the window went away.
struct WindowHome {
    QPointer<QWidget> window;
};

/// Where the Find command ("gantrix.find") is posted, with the key window as its object.
class FindRequests final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindRequests)

public:
    /// The name the command is known by.
    static constexpr const char *name = "gantrix.find";
    static FindRequests &center();
    void post(QObject *object);

Q_SIGNALS:
    void posted(QObject *object);

private:
    FindRequests() = default;
};

/// An invisible child that records the window it is in into a shared home; clicks pass through it.
class WindowReader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowReader)

public:
    WindowReader(std::shared_ptr<WindowHome> home, QWidget *parent);

protected:
    bool event(QEvent *event) override;

private:
    std::shared_ptr<WindowHome> m_home;
};

/// The search field above a list: the kit's glass field with the "magnifyingglass" symbol, its clear button while it
/// holds text and its focus ring. Escape clears the text, then gives focus away (to the list when there is one); Down
/// moves into the list; Ctrl+F and the Find command of its own window focus it.
class FindField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindField)

public:
    FindField(const std::string &prompt,
        std::optional<FocusBinding> list,
        std::optional<FocusBinding> focus,
        QWidget *parent = nullptr);

    QString text() const { return m_text; }
    /// Sets the search text as the host has it; `textChanged` tells of a change.
    void setText(const QString &text);
    /// The glass field it wraps.
    GlassField &field() const { return *m_field; }
    QLineEdit *edit() const;
    /// The glass field's clear button, shown while there is text.
    QAbstractButton *clearButton() const;
    const WindowHome &home() const { return *m_home; }
    /// The binding every focus change goes through: the host's when given, else the field's own focus.
    const FocusBinding &effectiveFocus() const { return m_focus; }

    /// The Escape rule: true (always handled).
    bool escape();
    /// The Down rule: true when handled (there is a list).
    bool down();
    /// A Find command for `object`: focuses the field when it is this field's window.
    void findRequested(QObject *object);

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handOff();
    void setFocused(bool focused);
    void typed(const QString &text);

    QString m_text;
    GlassField *m_field = nullptr;
    std::optional<FocusBinding> m_list;
    FocusBinding m_focus;
    std::shared_ptr<WindowHome> m_home;
};

/// The empty state of a search without hits, with a Clear Search button that runs `clear`.
class NothingMatches final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NothingMatches)

public:
    explicit NothingMatches(std::function<void()> clear, QWidget *parent = nullptr);
    QWidget *state() const { return m_state; }

private:
    QWidget *m_state;
};

} // namespace gantrix
