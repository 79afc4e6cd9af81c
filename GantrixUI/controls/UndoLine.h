// UndoLine: the capsule offering to undo the last action, with its note slot and host.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "GantrixKit/Uuid.h"

class QAbstractButton;
class QLabel;

namespace gantrix
{

/// What a line offers to undo: its sentence (shown as given) and the way back. Notes are equal by `id` only.
struct UndoNote {
    Uuid id = Uuid::random();
    std::string text;
    std::function<void()> undo;

    /// How long a line stays.
    static constexpr std::chrono::seconds lifetime{6};

    UndoNote(std::string text, std::function<void()> undo);

    bool operator==(const UndoNote &other) const { return id == other.id; }
};

/// The note a host shows now; none = no line. The host owns it; the line clears it on Undo and at expiry.
class UndoNoteSlot final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoNoteSlot)

public:
    explicit UndoNoteSlot(QObject *parent = nullptr);

    const std::optional<UndoNote> &note() const { return m_note; }
    void set(std::optional<UndoNote> note);

Q_SIGNALS:
    void changed();

private:
    std::optional<UndoNote> m_note;
};

/// One cancellable single-shot timer on the main thread.
class OneShot final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneShot)

public:
    explicit OneShot(QObject *parent = nullptr);

    /// Drops the pending timer, then runs `action` once after `delay`.
    void start(std::chrono::milliseconds delay, std::function<void()> action);
    /// Drops the pending timer; nothing fires later.
    void cancel();
    bool isRunning() const { return m_timer != nullptr; }

private:
    QPointer<QTimer> m_timer;
};

/// The capsule: a back-arrow, the sentence (at most two lines) and an Undo button; at most 420 wide.
class UndoLineView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoLineView)

public:
    UndoLineView(const std::string &text, std::function<void()> undo, QWidget *parent = nullptr);

    QAbstractButton *undoButton() const { return m_button; }
    QString text() const;
    /// Where the back-arrow is drawn, in the capsule's coordinates.
    QRectF glyphRect() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyInk();

    QLabel *m_text = nullptr;
    QAbstractButton *m_button = nullptr;
};

/// Hosts `content` with the undo line of `slot` at its bottom: in a 60-pixel strip kept for it (`reserves`), or
/// floating over the content. A line is announced when it appears (not offscreen) and clears itself after its
/// lifetime unless another note replaced it; with `commandZ`, Ctrl+Z undoes while a line shows.
class UndoLine final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoLine)

public:
    UndoLine(QWidget *content, UndoNoteSlot *slot, bool commandZ, bool reserves, QWidget *parent = nullptr);
    ~UndoLine() override;

    /// The capsule shown now, none without a note.
    UndoLineView *line() const { return m_line; }
    OneShot &clock() { return *m_clock; }
    /// The text told to assistive technology when a note appears.
    static std::string announcement(const UndoNote &note) { return note.text; }
    /// How long a line stays (tests shorten it).
    void setLifetime(std::chrono::milliseconds lifetime) { m_lifetime = lifetime; }
    /// True while Ctrl+Z undoes.
    bool takesCommandZ() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    /// Tab reaches the line after every control of the content, where it is drawn, however late those were made.
    bool focusNextPrevChild(bool next) override;

private:
    void follow();
    void undoAndClear();
    void place();
    /// Clears the note `id` after the lifetime, unless the line has the keys of its window then.
    void expireAfter(const Uuid &id);

    QPointer<UndoNoteSlot> m_slot;
    bool m_commandZ;
    bool m_reserves;
    QWidget *m_strip = nullptr;
    QPointer<UndoLineView> m_line;
    QPointer<QWidget> m_shadow;
    QPointer<QWidget> m_focusBefore;
    std::optional<Uuid> m_shown;
    OneShot *m_clock;
    bool m_takesZ = false;
    /// True while an undo from the line's button clears its note: the line stays until the keys left it.
    bool m_keepLeaving = false;
    std::chrono::milliseconds m_lifetime = UndoNote::lifetime;
    QMetaObject::Connection m_focusWatch;
};

} // namespace gantrix
