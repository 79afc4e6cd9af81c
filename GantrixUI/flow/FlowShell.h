// A tool window's shell below its areas: the bottom ActionBar, WayBack and the closing DoneCard.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

class QClipboard;

namespace gantrix
{

class RollingNumber;

/// The strip along the bottom of a tool window: a summary, an optional note and the main button (Return when
/// asked, Ctrl+Return always while enabled); while busy, only a busy bar.
class ActionBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionBar)

public:
    struct Busy {
        std::string sentence;
        std::optional<double> value;
        std::function<void()> stop;
    };
    struct Note {
        std::string text;
        std::string hint;
        std::function<void()> run; ///< present: the note is a link-like button
    };
    struct Content {
        std::string line;
        std::string action;
        bool enabled = true;
        bool returnKey = false;
        std::optional<Busy> busy;
        std::optional<Note> note;
        std::function<void()> run;
    };

    explicit ActionBar(Content content, QWidget *parent = nullptr);
    const Content &content() const { return m_content; }
    /// The main button; none while busy.
    QAbstractButton *mainButton() const { return m_main; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content m_content;
    QAbstractButton *m_main = nullptr;
};

/// The quiet "Changed your mind? Put Back" line; invisible and silent without an action, but keeping its place.
class WayBack final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WayBack)

public:
    explicit WayBack(std::function<void()> run, QWidget *parent = nullptr);
    QAbstractButton *button() const { return m_button; }

private:
    QAbstractButton *m_button = nullptr;
};

/// The card at the end of a task: check mark, a number counting up to the result, a line, the skipped items with
/// Copy, the button that goes on (Return and Escape) and the way back.
class DoneCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoneCard)

public:
    struct Skipped {
        std::string name;
        std::string reason;
    };
    struct SkippedAll {
        std::int64_t count = 0;
        std::function<std::string()> copy;
    };
    struct Next {
        std::string title;
        std::function<void()> run;
    };
    struct Content {
        double value = 0;
        std::function<std::string(double)> text;
        std::string line;
        std::vector<Skipped> skipped;
        std::optional<SkippedAll> skippedAll;
        QClipboard *pasteboard = nullptr;
        std::function<void()> putBack;
        Next next;
    };

    explicit DoneCard(Content content, QWidget *parent = nullptr);
    ~DoneCard() override;

    /// The text the Copy button writes: the producer's when given, else "name: reason" lines.
    static std::string copyText(const std::vector<Skipped> &skipped, const std::optional<SkippedAll> &all);
    /// The count in the skipped header.
    static std::int64_t skippedCount(const std::vector<Skipped> &skipped, const std::optional<SkippedAll> &all);

    /// The number shown now.
    double shown() const { return m_shown; }
    /// Copies the skipped items to the pasteboard.
    void copySkipped();
    QAbstractButton *nextButton() const { return m_next; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setShown(double value);

    Content m_content;
    double m_shown = 0;
    bool m_counted = false;
    RollingNumber *m_number = nullptr;
    QAbstractButton *m_next = nullptr;
};

} // namespace gantrix
